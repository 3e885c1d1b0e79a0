#!/usr/bin/python3
"""A TCP relay on 127.0.0.1 that makes loopback look far away. Standard library only.

    delay_proxy.py TARGET_PORT [--delay MS]

Every byte is delivered MS milliseconds (default 50) after it arrived, in each direction, so a
round trip costs 2 x MS. A new connection costs one round trip before the client's first bytes
can leave, as TCP's handshake does: they reach the target no earlier than 3 x MS after the
connection was opened. Bandwidth is not limited. The first line printed is "delay-proxy <port>";
on SIGTERM or SIGINT it prints "connections <n>" (how many it relayed) and ends.
"""

import argparse
import asyncio
import signal
import sys
import time


async def pump(reader, writer, delay, not_before):
    """Copies reader to writer, each chunk `delay` seconds after it arrived (and not before `not_before`)."""
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                break
            writer.write(data)
            await writer.drain()
        try:
            writer.write_eof()
        except (OSError, RuntimeError):
            pass

    delivering = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(65536)
            due = max(time.monotonic() + delay, not_before)
            await queue.put((due, data if data else None))
            if not data:
                break
    except (ConnectionError, OSError):
        await queue.put((time.monotonic(), None))
    try:
        await delivering
    except (ConnectionError, OSError):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("target_port", type=int)
    parser.add_argument("--delay", type=float, default=50.0, help="one-way delay in milliseconds")
    options = parser.parse_args()
    delay = options.delay / 1000.0
    count = 0

    async def relay(client_reader, client_writer):
        nonlocal count
        count += 1
        opened = time.monotonic()
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", options.target_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, server_writer, delay, opened + 3 * delay),
                             pump(server_reader, client_writer, delay, 0.0))
        for writer in (client_writer, server_writer):
            writer.close()

    async def serve():
        server = await asyncio.start_server(relay, "127.0.0.1", 0)
        print(f"delay-proxy {server.sockets[0].getsockname()[1]}", flush=True)
        stop = asyncio.Event()
        loop = asyncio.get_running_loop()
        for number in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(number, stop.set)
        await stop.wait()
        server.close()
        print(f"connections {count}", flush=True)

    asyncio.run(serve())


if __name__ == "__main__":
    sys.exit(main())
