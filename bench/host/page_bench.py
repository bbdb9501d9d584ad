#!/usr/bin/python3
"""The editor's page in headless Chromium on the model of 10,000 routers
that host_serve_bench writes, at each page size asked for (a laptop's
1366x768 and 1920x1080 unless named): the page's idle poll, and Display
Reachability with next hops from the press of Display until the 10,000
paths and the report of 10,000 rows are on the page and painted, with the
size of the picture drawn. Each display follows a Clear, so that the
picture is drawn anew each time; each size has a server of its own.

usage: page_bench.py XEQHOST HOST_SERVE_BENCH [ROUNDS [WIDTHxHEIGHT...]]
Needs chromium, chromium-driver and python3-selenium."""

import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

ROUTERS = 10000
WAIT = 300


def served(xeqhost, folder):
    process = subprocess.Popen([xeqhost, "serve", "serve.json"], cwd=folder, stdout=subprocess.PIPE)
    printed, deadline = b"", time.monotonic() + WAIT
    while time.monotonic() < deadline and process.poll() is None:
        ready, _, _ = select.select([process.stdout], [], [], 1)
        if ready:
            printed += os.read(process.stdout.fileno(), 4096)
        for line in printed.decode().splitlines():
            if line.startswith("open "):
                return process, line.split()[1]
    process.kill()
    sys.exit("xeqhost serve printed no address")


def browser(width, height):
    """A browser whose page gets width x height."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.set_script_timeout(WAIT)
    inner = driver.execute_script("return [innerWidth, innerHeight];")
    driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
    return driver


def until(driver, condition):
    return WebDriverWait(driver, WAIT).until(lambda _: condition())


def control(driver, dialog, name, tag):
    return until(driver, lambda: driver.find_element(
        By.CSS_SELECTOR, f'section.dialog[data-name="{dialog}"] .control[data-name="{name}"] {tag}'))


def idle(driver):
    until(driver, lambda: not driver.find_element(By.ID, "busy").is_displayed())


# Presses a button and resolves, once the page shows as many paths and as
# many of each selector's elements as asked (the page's policy runs no code
# made from text, so the condition is data), with the milliseconds from the
# press to the first frame painted after. A path is drawn as an element of
# its own or, in the page's picture, as a subpath of its style's shape.
TIMED_PRESS = """
const [dialog, name, paths, counts, resolve] = arguments;
const button = document.querySelector(`section.dialog[data-name="${dialog}"] .control[data-name="${name}"] button`);
const start = performance.now();
button.click();
const drawn = () => document.querySelectorAll("#picture g.path").length +
  [...document.querySelectorAll("#picture path.paths")].reduce((n, shape) => n + shape.getAttribute("d").split("M").length - 1, 0);
const shown = () => drawn() === paths && counts.every(([css, n]) => document.querySelectorAll(css).length === n);
const check = () => {
  if (!shown() || !document.getElementById("busy").hidden) return requestAnimationFrame(check);
  requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start)));
};
requestAnimationFrame(check);
"""

REPORT = [[f'section.dialog[data-name="ra/reach_report"] table[data-rows="{ROUTERS}"]', 1]]

# The page's own poll, timed from the call to its end: ask, read, draw.
TIMED_POLL = """
const resolve = arguments[0];
const start = performance.now();
refresh().then(() => resolve(performance.now() - start));
"""


# What the page drew of the picture: its elements and the bytes of its markup.
DRAWN = """
const picture = document.getElementById("picture");
return [picture.getElementsByTagName("*").length, new Blob([picture.innerHTML]).size];
"""


def main():
    xeqhost, serve_bench = sys.argv[1:3]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sizes = sys.argv[4:] or ["1366x768", "1920x1080"]
    folder = tempfile.mkdtemp(prefix="page-bench-")
    subprocess.run([serve_bench, "--write-model", folder], check=True)
    try:
        for size in sizes:
            width, height = (int(v) for v in size.split("x"))
            print(f"at {width}x{height}:")
            measure(xeqhost, folder, browser(width, height), rounds)
    finally:
        shutil.rmtree(folder)


def measure(xeqhost, folder, driver, rounds):
    server, address = served(xeqhost, folder)
    try:
        start = time.monotonic()
        driver.get(address)
        until(driver, lambda: driver.execute_script("return document.querySelectorAll('#picture g.node').length")
              == ROUTERS)
        print(f"page opened with the picture in {time.monotonic() - start:.2f} s")
        until(driver, lambda: driver.find_element(By.XPATH, '//nav[@id="menu"]/button[.="Reachability Analysis"]')).click()
        idle(driver)
        field = control(driver, "ra/find_network", "edt_ip_network", "input")
        field.send_keys("10.200.0.0/16\t")
        idle(driver)
        for toggle in ("chk_aggregate", "chk_next_hop"):
            control(driver, "ra/find_network", toggle, "input").click()
            idle(driver)
        displays = []
        for _ in range(rounds):
            driver.execute_async_script(TIMED_PRESS, "ra/find_network", "btn_clear", 0, [])
            displays.append(driver.execute_async_script(TIMED_PRESS, "ra/find_network", "btk_display", ROUTERS,
                                                          REPORT))
        time.sleep(5)  # the last display's frames painted and its windows placed
        elements, markup = driver.execute_script(DRAWN)
        polls = [driver.execute_async_script(TIMED_POLL) for _ in range(50)]
        print(f"Display Reachability with next hops, press to painted: median {statistics.median(displays):.0f} ms"
              f" (of {', '.join(f'{d:.0f}' for d in displays)}); the picture drawn: {elements} elements,"
              f" {markup / 1e6:.1f} MB of markup")
        print(f"idle poll in the page, settled: median {statistics.median(polls):.2f} ms, most {max(polls):.2f} ms"
              f" ({len(polls)} polls)")
    finally:
        driver.quit()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
