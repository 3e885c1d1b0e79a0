// Display text: filled in with the display rules.
