#!/usr/bin/env python3
"""Three arbora-host processes behind nginx, sharing sessions in Redis.

Starts a password-protected redis-server, three `arbora-host serve`
processes started with the shipped systemd unit's options (ports, paths and
the store's address put in), and nginx with the shipped site configuration
(only the upstream ports and the listen address put in), all on 127.0.0.1.
Then signs in through nginx and walks the test site's tree link by link:
nginx's round-robin sends each request to another host, and every host must
see the same signed-in user, the session's page count, and the open branches
and selected node the links carry. Everything started is stopped, and the
temporary folder removed, however the test ends.

usage: scale_out_test.py --host ARBORA_HOST --regsvr ARBORA_REGSVR --library ARBORA_SO
                         --source SOURCE_DIR
Exits 77 (skipped) when nginx or redis-server is not installed.
"""

import argparse
import ctypes
import html
import http.client
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIPPED = 77
HOSTS = 3
START_TIMEOUT = 20.0  # seconds for any one process to come up
REQUEST_TIMEOUT = 30.0
REDIS_PASSWORD = "deploy-test-password"
SITE_NAME = "Shop.Example"  # sent as Host; pages see it lowercased by nginx


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def die_with_parent():
    # A test killed outright (a ctest timeout) takes its servers with it.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL)


class Processes:
    """The servers this test started; stop_all() ends every one."""

    def __init__(self, folder):
        self.folder = folder
        self.running = []  # (name, Popen, log path)

    def start(self, name, argv, env=None):
        log = os.path.join(self.folder, name + ".log")
        with open(log, "wb") as out:
            process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, env=env,
                                       stdin=subprocess.DEVNULL, start_new_session=True,
                                       preexec_fn=die_with_parent)
        self.running.append((name, process, log))
        return process, log

    def stop(self, process, sig=signal.SIGTERM, timeout=15.0):
        """Signals `process` and waits for it; returns its exit status."""
        if process.poll() is None:
            process.send_signal(sig)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        return process.returncode

    def stop_all(self):
        for _, process, _ in reversed(self.running):
            self.stop(process)
            try:  # anything the process left in its group (nginx's workers)
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def dump_logs(self):
        for name, _, log in self.running:
            with open(log, errors="replace") as f:
                lines = f.readlines()[-40:]
            sys.stderr.write("---- %s (last lines)\n%s" % (name, "".join(lines)))


def wait_for(what, ready, process, log):
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        result = ready()
        if result:
            return result
        if process.poll() is not None:
            with open(log, errors="replace") as f:
                raise Failure("%s stopped (status %s): %s" % (what, process.returncode, f.read()))
        time.sleep(0.05)
    raise Failure("%s did not start within %s seconds" % (what, START_TIMEOUT))


def start_on_free_port(processes, what, argv_for_port):
    """Starts a server that cannot pick its own port; a port taken between
    the probe and the bind makes it exit, and another is tried."""
    for _ in range(5):
        port = free_port()
        process, log = processes.start(what, argv_for_port(port))
        try:
            wait_for(what, lambda: accepts(port), process, log)
            return port
        except Failure:
            if process.poll() is None:
                raise
    raise Failure("%s found no free port" % what)


# ---- The shipped files, with this machine's ports and paths put in ----

def substitute(text, replacements, name):
    """Applies (pattern, replacement) pairs, each of which must match once:
    a shipped file that changed shape fails here, not in a silent no-op."""
    for pattern, replacement in replacements:
        text, count = re.subn(pattern, replacement, text, flags=re.MULTILINE)
        check(count == 1, "%s: /%s/ matched %d times, not once" % (name, pattern, count))
    return text


def nginx_config(source, folder, front_port, host_ports):
    shipped = os.path.join(source, "deploy", "nginx", "arbora.conf")
    with open(shipped) as f:
        site = f.read()
    replacements = [(r"^(\s*server\s+)127\.0\.0\.1:%d\b" % (8081 + i), r"\g<1>127.0.0.1:%d" % port)
                    for i, port in enumerate(host_ports)]
    replacements += [(r"^(\s*listen\s+)80;", r"\g<1>127.0.0.1:%d;" % front_port),
                     (r"^\s*listen\s+\[::\]:80;\n", "")]
    site = substitute(site, replacements, shipped)
    site_file = os.path.join(folder, "arbora.conf")
    with open(site_file, "w") as f:
        f.write(site)
    # The main context Debian's /etc/nginx/nginx.conf would give, made to
    # run unprivileged inside the folder.
    user = "user root;\n" if os.geteuid() == 0 else ""
    main = os.path.join(folder, "nginx.conf")
    with open(main, "w") as f:
        f.write(f"""{user}worker_processes 1;
events {{ worker_connections 256; }}
http {{
    access_log {folder}/access.log;
    client_body_temp_path {folder}/body;
    proxy_temp_path {folder}/proxy;
    fastcgi_temp_path {folder}/fastcgi;
    uwsgi_temp_path {folder}/uwsgi;
    scgi_temp_path {folder}/scgi;
    include {site_file};
}}
""")
    return main


def unit_command(source, host_binary, site, registry, redis_port):
    """The unit's ExecStart as argv, with the port left to the host
    (--port 0) and paths of this test."""
    unit = os.path.join(source, "deploy", "systemd", "arbora-host@.service")
    with open(unit) as f:
        text = f.read().replace("\\\n", " ")
    lines = re.findall(r"^ExecStart=(.*)$", text, flags=re.MULTILINE)
    check(len(lines) == 1, "%s: %d ExecStart lines" % (unit, len(lines)))
    argv = shlex.split(lines[0])
    check(argv[0] == "/usr/local/bin/arbora-host" and argv[1] == "serve",
          "%s: ExecStart does not run arbora-host serve: %s" % (unit, argv))
    values = {"--root": site, "--port": "0", "--registry": registry,
              "--session-store": "redis://127.0.0.1:%d" % redis_port}
    out = [host_binary, "serve"]
    seen = set()
    args = iter(argv[2:])
    for arg in args:
        if arg == "$ARBORA_HOST_OPTIONS":  # the environment file's, empty here
            continue
        out.append(arg)
        if arg in values:
            next(args)
            out.append(values[arg])
            seen.add(arg)
    check(seen == set(values), "%s: ExecStart lacks %s" % (unit, set(values) - seen))
    return out


# ---- HTTP through nginx ----

class Browser:
    """One client: a new connection per request, the session cookie kept."""

    def __init__(self, port):
        self.port = port
        self.cookie = None

    def request(self, method, target, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=REQUEST_TIMEOUT)
        # A forged forwarded address, which nginx must replace.
        headers = {"Host": SITE_NAME, "Connection": "close", "X-Forwarded-For": "203.0.113.9"}
        if self.cookie:
            headers["Cookie"] = self.cookie
        if body is not None:
            body = urllib.parse.urlencode(body)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        try:
            connection.request(method, target, body=body, headers=headers)
            response = connection.getresponse()
            text = response.read().decode("utf-8", errors="replace")
        finally:
            connection.close()
        for value in response.headers.get_all("Set-Cookie") or []:
            if value.startswith("ARBORASESSIONID="):
                self.cookie = value.split(";", 1)[0]
        return response.status, response.headers, text

    def page(self, target):
        status, _, text = self.request("GET", target)
        check(status == 200, "GET %s: %s\n%s" % (target, status, text))
        return Page(target, text)


class Page:
    """tree.asp as the test reads it."""

    def __init__(self, target, text):
        self.target = target
        self.text = text
        port = re.search(r"<p>port=(\d+)</p>", text)
        check(port, "%s: no port in\n%s" % (target, text))
        self.port = int(port.group(1))
        start, end = text.find("<NOBR>"), text.find("</NOBR>")
        check(0 <= start < end, "%s: no tree in\n%s" % (target, text))
        self.tree = text[start:end]
        self.rows = {}  # caption: the row's link (expander), or None
        for row in self.tree.split("<BR>"):
            caption = re.search(r"&nbsp;(?:<[^>]*>)*([^<]+)", row)
            if caption:
                link = re.search(r'HREF="([^"]*)"', row)
                self.rows[caption.group(1)] = html.unescape(link.group(1)) if link else None

    def field(self, name):
        found = re.search(r"<p>%s=([^<]*)</p>" % name, self.text)
        return found.group(1) if found else None

    def link(self, caption):
        check(self.rows.get(caption), "%s: no link on %r in rows %s" % (self.target, caption,
                                                                         self.rows))
        return "/" + self.rows[caption]


# ---- The scenario ----

def walk(browser, ports):
    status, _, text = browser.request("GET", "/login.asp")
    check(status == 200 and "<form" in text, "login form: %s\n%s" % (status, text))

    status, _, _ = browser.request("POST", "/login.asp", {"user": "Ada", "password": "wrong"})
    check(status == 403, "a wrong password was not refused: %s" % status)

    user = "Ada <b>&amp;"
    status, headers, text = browser.request("POST", "/login.asp",
                                            {"user": user, "password": "s3cret"})
    check(status == 302 and headers.get("Location") == "tree.asp",
          "login: %s %s\n%s" % (status, headers.get("Location"), text))
    check(browser.cookie, "login set no session cookie")
    signed_in = "Signed in as " + html.escape(user, quote=False)

    # Open Fruit, then Vegetables, then Citrus inside Fruit: each page is
    # built from the link the previous one wrote, on another host.
    visited = []
    page = browser.page("/tree.asp")
    visited.append(page)
    check(set(page.rows) == {"Fruit", "Vegetables", "Nuts"}, "closed tree: %s" % page.rows)
    for caption in ("Fruit", "Vegetables", "Citrus"):
        page = browser.page(page.link(caption))
        visited.append(page)
    final = page
    check(set(final.rows) == {"Fruit", "Apple", "Pear", "Citrus", "Lemon", "Lime", "Vegetables",
                              "Leek", "Kale", "Nuts"}, "open branches: %s" % final.rows)
    check(final.field("selected") == "Fruit/Citrus", "selected: %s" % final.field("selected"))

    # The same state asked of the two other hosts gives the same tree.
    for _ in range(HOSTS - 1):
        again = browser.page(final.target)
        visited.append(again)
        check(again.tree == final.tree and again.field("selected") == "Fruit/Citrus",
              "host %d shows another tree for %s:\n%s\n---\n%s" % (again.port, final.target,
                                                                   again.tree, final.tree))

    for views, page in enumerate(visited, start=1):
        check(signed_in in page.text, "host %d lost the user:\n%s" % (page.port, page.text))
        check(page.field("views") == str(views),
              "host %d counts %s views, not %d" % (page.port, page.field("views"), views))
        check("name=shop.example forwarded=127.0.0.1</p>" in page.text,
              "host %d did not get Host and X-Forwarded-For:\n%s" % (page.port, page.text))
    hit = [page.port for page in visited]
    check(set(hit) == set(ports), "hosts %s answered, not all of %s" % (hit, ports))
    check(all(a != b for a, b in zip(hit, hit[1:])),
          "two requests in a row went to one host: %s" % hit)

    # Closing Fruit keeps Vegetables open.
    page = browser.page(final.link("Fruit"))
    check(set(page.rows) == {"Fruit", "Vegetables", "Leek", "Kale", "Nuts"},
          "after closing Fruit: %s" % page.rows)

    # Signing out on one host signs out on all of them.
    status, headers, _ = browser.request("GET", "/logout.asp")
    check(status == 302, "logout: %s" % status)
    for _ in range(HOSTS):
        page = browser.page("/tree.asp")
        check("Not signed in" in page.text, "host %d still signed in" % page.port)

    # Through nginx as directly, the host decides what is served.
    for target, expected in (("/style.css", 200), ("/global.asa", 404), ("/account.inc", 404),
                             ("/GLOBAL.ASA::$DATA", 404), ("/tree.asp.", 404)):
        status, headers, text = browser.request("GET", target)
        check(status == expected, "GET %s through nginx: %s, not %s" % (target, status, expected))
        check("s3cret" not in text, "GET %s showed the password" % target)


def run(args, folder, tools):
    host, source = args.host, args.source
    site = os.path.join(source, "tests", "deploy", "site")
    registry = os.path.join(folder, "registry.db")
    subprocess.run([args.regsvr, "-s", "--registry", registry, args.library], check=True)

    processes = Processes(folder)
    try:
        redis_port = start_on_free_port(
            processes, "redis-server",
            lambda port: [tools["redis-server"], "--port", str(port), "--bind", "127.0.0.1",
                          "--save", "", "--appendonly", "no", "--dir", folder,
                          "--requirepass", REDIS_PASSWORD])

        env = dict(os.environ, ARBORA_SESSION_STORE_PASSWORD=REDIS_PASSWORD)
        command = unit_command(source, host, site, registry, redis_port)
        hosts = []
        for i in range(HOSTS):
            process, log = processes.start("arbora-host-%d" % (i + 1), command, env)
            hosts.append((process, log))
        ports = []
        for process, log in hosts:
            def serving(log=log):
                with open(log) as f:
                    found = re.search(r"^Serving .* at http://127\.0\.0\.1:(\d+)/$", f.read(),
                                      flags=re.MULTILINE)
                return int(found.group(1)) if found else None
            ports.append(wait_for("arbora-host", serving, process, log))

        def nginx_argv(port):
            config = nginx_config(source, folder, port, ports)
            return [tools["nginx"], "-e", "stderr", "-p", folder, "-c", config,
                    "-g", "daemon off; pid %s/nginx.pid; error_log stderr;" % folder]
        front = start_on_free_port(processes, "nginx", nginx_argv)

        walk(Browser(front), ports)

        for process, log in hosts:
            status = processes.stop(process)
            if status != 0:
                with open(log, errors="replace") as f:
                    raise Failure("arbora-host exited with %s on SIGTERM:\n%s" % (status, f.read()))
        print("signed in and walked the tree across hosts %s behind nginx on port %d"
              % (ports, front))
    except BaseException:
        processes.dump_logs()
        raise
    finally:
        processes.stop_all()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--host", "--regsvr", "--library", "--source"):
        parser.add_argument(option, required=True, type=os.path.abspath)
    args = parser.parse_args()
    # Debian puts nginx in /usr/sbin, which a user's PATH may lack.
    tools = {name: shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/bin")
             for name in ("nginx", "redis-server")}
    missing = [name for name, path in tools.items() if not path]
    if missing:
        print("SKIPPED: %s not installed (scripts/install-deps.sh installs it)" %
              " and ".join(missing))
        return SKIPPED

    def stop(signum, _frame):
        raise SystemExit(128 + signum)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop)

    folder = tempfile.mkdtemp(prefix="arbora-deploy-")
    try:
        run(args, folder, tools)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
