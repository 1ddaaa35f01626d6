"""Loads a page in headless Chromium through its DevTools protocol (on a
pipe: no port, no network) and says what the page asked for and logged:
every request other than the page's own (data: URLs included, which load
nothing from anywhere but show a request all the same), every console
message, log entry and exception. Ends when the page's load event has come,
never after a time.

usage: check_render.py chromium page.html [--expect-requests|--expect-errors]
prints each request and message; exits 0 when there are none (or, with
--expect-requests or --expect-errors, when there are some of that kind,
which shows that this check sees them), 1 otherwise.
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile


class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--remote-debugging-pipe",
                # Nothing the page asks for leaves the machine, not even a name.
                "--host-resolver-rules=MAP * ~NOTFOUND"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses root

        def fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.process = subprocess.Popen(args + ["about:blank"], preexec_fn=fds, pass_fds=(3, 4),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.wait(lambda m: m.get("id") == self.next_id)

    def wait(self, done):
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 65536)
                if not chunk:
                    raise RuntimeError("chromium closed its pipe")
                self.buffer += chunk
            text, self.buffer = self.buffer.split(b"\0", 1)
            message = json.loads(text)
            if "method" in message:
                self.events.append(message)
            if done(message):
                return message

    def close(self):
        try:
            self.send("Browser.close")
        except RuntimeError:
            pass
        self.process.wait()


def load(chromium, url):
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        try:
            targets = browser.send("Target.getTargets")["result"]["targetInfos"]
            page = next(t for t in targets if t["type"] == "page")
            session = browser.send("Target.attachToTarget",
                                   {"targetId": page["targetId"], "flatten": True})
            session = session["result"]["sessionId"]
            for domain in ("Network", "Log", "Runtime", "Page"):
                browser.send(domain + ".enable", session=session)
            browser.events.clear()
            browser.send("Page.navigate", {"url": url}, session=session)
            browser.wait(lambda m: m.get("method") == "Page.loadEventFired")
            return browser.events
        finally:
            browser.close()


def main(args):
    chromium, page = args[0], pathlib.Path(args[1]).resolve()
    url = page.as_uri()
    requests, errors = [], []
    for event in load(chromium, url):
        method, params = event["method"], event.get("params", {})
        if method == "Network.requestWillBeSent" and params["request"]["url"] != url:
            requests.append(params["request"]["url"][:100])
        elif method == "Log.entryAdded":
            errors.append(f"{params['entry']['level']}: {params['entry']['text'][:200]}")
        elif method == "Runtime.consoleAPICalled":
            errors.append(f"console.{params['type']}")
        elif method == "Runtime.exceptionThrown":
            errors.append(f"exception: {params['exceptionDetails'].get('text')}")
    for line in requests:
        print("request:", line)
    for line in errors:
        print(line)
    if "--expect-requests" in args:
        return 0 if requests else 1
    if "--expect-errors" in args:
        return 0 if errors else 1
    return 1 if requests or errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
