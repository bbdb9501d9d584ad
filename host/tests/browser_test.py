#!/usr/bin/env python3
"""The editor's page in a real browser (headless Chromium): the analysis on
the campus and enterprise examples, worked from the page as a user works
it, checking after each step what the page shows. Screenshots go to the
artefact folder.

usage: browser_test.py XEQHOST EXAMPLES_DIR ARTEFACT_DIR
Exits 77 (skipped) when the browser, its driver or selenium is missing."""

import json
import math
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException, TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select, WebDriverWait
except ImportError:
    print("SKIP: python3-selenium is not installed")
    sys.exit(SKIP)

CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
if not CHROMIUM or not CHROMEDRIVER:
    print("SKIP: chromium and chromium-driver are not installed")
    sys.exit(SKIP)

XEQHOST, EXAMPLES, ARTEFACTS = sys.argv[1:4]
del sys.argv[1:4]
WAIT = 15  # seconds for any one thing the page should come to show


class Server:
    """`xeqhost serve` on a copy of an example, stopped on exit."""

    def __init__(self, example, model, workdir, positions=None):
        self.dir = os.path.join(workdir, os.path.basename(example))
        shutil.copytree(os.path.join(EXAMPLES, example), self.dir)
        if positions:
            place(os.path.join(self.dir, model), positions)
        self.process = subprocess.Popen([XEQHOST, "serve", model], cwd=self.dir, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.address = self._printed_address()

    def _printed_address(self):
        printed, deadline = b"", time.monotonic() + WAIT
        while time.monotonic() < deadline:
            for line in printed.decode().splitlines(keepends=True):
                if line.startswith("open ") and line.endswith("\n"):
                    return line.split()[1]
            ready, _, _ = select.select([self.process.stdout], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(self.process.stdout.fileno(), 4096) if ready else b""
            if not chunk and (not ready or self.process.poll() is not None):
                break
            printed += chunk
        self.process.kill()
        _, stderr = self.process.communicate(timeout=WAIT)
        raise AssertionError("xeqhost serve printed no address: " + stderr.decode())

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.communicate(timeout=WAIT)
        return self.process.returncode


def write_chain(folder, routers):
    """A model of routers each linked to the next on a grid, each with a
    route to 10.200.0.0/16 over its link: chain.json and its routing
    tables. Returns the folder."""
    os.makedirs(folder)
    address = lambda link, end: f"10.{link // 250}.{link % 250}.{end}"
    objects = [{"name": "top.net", "type": "subnet"}]
    tables = []
    for i in range(routers):
        interfaces = [{"Name": f"r{i}-up", "Address": address(i, 1), "Subnet Mask": "255.255.255.0"},
                      {"Name": f"r{i}-down", "Address": address((i - 1) % routers, 2), "Subnet Mask": "255.255.255.0"}]
        objects.append({"name": f"top.net.r{i}", "type": "node", "position": [60 + 100 * (i % 20), 60 + 100 * (i // 20)],
                        "attributes": {"model": "ip_router",
                                       "IP Routing Parameters": [{"Interface Information": interfaces}]}})
        tables.append(f'<IpNode hname="top.net.r{i}"><IpConfig gateway="false" cloud="false"/><IpRteTable>'
                      f'<IpRteEntry addr="10.200.0.0" mask="255.255.0.0" prot="ospf" process="1">'
                      f'<IpNextHop addr="{address(i, 2)}" metric="{routers - i}" time="1"/></IpRteEntry>'
                      f'</IpRteTable></IpNode>')
    objects += [{"name": f"top.net.l{i}", "type": "link", "ends": [{"node": f"top.net.r{i}", "interface": f"r{i}-up"},
                 {"node": f"top.net.r{i + 1}", "interface": f"r{i + 1}-down"}]} for i in range(routers - 1)]
    with open(os.path.join(folder, "chain.json"), "w") as f:
        json.dump({"format": "xeq-model", "version": 1, "name": "chain", "objects": objects}, f)
    with open(os.path.join(folder, "chain.atv.xml"), "w") as f:
        f.write('<?xml version="1.0"?>\n<NetData><IpNetwork>' + "".join(tables) + "</IpNetwork></NetData>\n")
    return folder


def write_long_run(folder, routers, depth=60):
    """A chain of routers in OSPF whose first router has static routes each
    reached through the one before it, redistributed, so that the
    simulation takes all its 50 rounds over tables of every link: long.json,
    with the routing export on. Returns the folder."""
    os.makedirs(folder)
    address = lambda link, end: f"10.{link // 250}.{link % 250}.{end}"
    objects = []
    for i in range(routers):
        interfaces, ospf = [], []
        if i > 0:
            interfaces.append({"Name": "down", "Address": address(i - 1, 2), "Subnet Mask": "255.255.255.252"})
            ospf.append({"Name": "down"})
        if i + 1 < routers:
            interfaces.append({"Name": "up", "Address": address(i, 1), "Subnet Mask": "255.255.255.252"})
            ospf.append({"Name": "up"})
        ip, routing = {"Interface Information": interfaces}, {"Interface Information": ospf}
        if i == 0:
            ip["Static Routing Table"] = [
                {"Destination": f"172.16.{k}.0", "Subnet Mask": "255.255.255.0",
                 "Next Hop": address(0, 2) if k == 0 else f"172.16.{k - 1}.1"} for k in range(depth)]
            routing["Redistribution"] = [{"Protocol": "Static"}]
        objects.append({"name": f"top.r{i}", "type": "node", "position": [60 + 80 * (i % 40), 60 + 80 * (i // 40)],
                        "attributes": {"IP Routing Parameters": [ip], "OSPF Parameters": [routing]}})
    objects += [{"name": f"top.l{i}", "type": "link", "ends": [{"node": f"top.r{i}", "interface": "up"},
                 {"node": f"top.r{i + 1}", "interface": "down"}]} for i in range(routers - 1)]
    objects.append({"name": "top.Config_Reachability_Analysis", "type": "node",
                    "attributes": {"Reachability Info Export": 1}})
    with open(os.path.join(folder, "long.json"), "w") as f:
        json.dump({"format": "xeq-model", "version": 1, "name": "long", "objects": objects}, f)
    return folder


def place(model_file, positions):
    """Gives the model's nodes the positions named."""
    with open(model_file) as f:
        model = json.load(f)
    for obj in model["objects"]:
        if obj["name"] in positions:
            obj["position"] = positions[obj["name"]]
    with open(model_file, "w") as f:
        json.dump(model, f)


class Page:
    """The page in the browser, read and worked as a user would."""

    def __init__(self, driver, address):
        self.driver = driver
        driver.get(address)
        self.until(lambda: self.js("return document.querySelectorAll('#picture g.node').length") > 0,
                   "the model's picture")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def until(self, condition, what):
        def holds(_):
            try:
                return condition()
            except StaleElementReferenceException:  # redrawn meanwhile: ask again
                return False
        try:
            return WebDriverWait(self.driver, WAIT).until(holds, message="the page never showed " + what)
        except TimeoutException:
            self.screenshot("timed-out.png")  # what it showed instead
            raise

    def click(self, find, what):
        """Clicks what find() gives, found again when a window was drawn anew meanwhile."""
        self.until(lambda: find().click() or True, what)

    def idle(self):
        self.until(lambda: not self.driver.find_element(By.ID, "busy").is_displayed(), "the act answered")

    def dialog(self, name):
        return self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, f'section.dialog[data-name="{name}"]'),
                          f"the dialog {name}")

    def control(self, dialog, name, tag="*"):
        return self.until(lambda: self.dialog(dialog).find_element(
            By.CSS_SELECTOR, f'.control[data-name="{name}"] {tag}'), f"the control {name} of {dialog}")

    def menu(self, item):
        self.until(lambda: self.driver.find_element(By.XPATH, f'//nav[@id="menu"]/button[.="{item}"]'),
                   f"the menu item {item}").click()
        self.idle()

    def type(self, dialog, name, text):
        field = self.control(dialog, name, "input")
        field.send_keys(Keys.CONTROL, "a")  # not clear(): that alone would send an act
        field.send_keys(text, Keys.TAB)
        self.idle()

    def toggle(self, dialog, name, on):
        if self.until(lambda: self.control(dialog, name, "input").is_selected() != on or "same", f"{name}") is True:
            self.click(lambda: self.control(dialog, name, "input"), f"{name} clicked")
        self.idle()
        self.until(lambda: self.control(dialog, name, "input").is_selected() == on, f"{name} {'on' if on else 'off'}")

    def press(self, dialog, name):
        self.click(lambda: self.control(dialog, name, "button"), f"{name} of {dialog} pressed")
        self.idle()

    def pick(self, dialog, name, entry):
        Select(self.control(dialog, name, "select")).select_by_visible_text(entry)
        self.idle()

    def close(self, dialog):
        self.click(lambda: self.dialog(dialog).find_element(By.CSS_SELECTOR, ".title button"), f"{dialog} closing")
        self.idle()
        self.until(lambda: not self.driver.find_elements(By.CSS_SELECTOR, f'section.dialog[data-name="{dialog}"]'),
                   f"{dialog} closed")

    def move(self, dialog, dx, dy):
        """Drags the dialog by its title bar."""
        title = self.dialog(dialog).find_element(By.CSS_SELECTOR, ".title")
        ActionChains(self.driver).drag_and_drop_by_offset(title, dx, dy).perform()
        self.idle()

    def table(self, dialog, name):
        """The rows of a table control: (cells, highlighted)."""
        rows = self.control(dialog, name, "table").find_elements(By.CSS_SELECTOR, "tbody tr")
        return [([td.text for td in row.find_elements(By.TAG_NAME, "td")], "highlighted" in row.get_attribute("class"))
                for row in rows]

    def marks(self):
        """The overlay badge's letter on each marked node, by name (the page's picture draws
        the badges of an icon as one shape)."""
        return dict(self.js("""return shapeParts("badges").map((p) => [p.object, p.letter]);"""))

    def paths(self):
        """Each drawn path by name, with the nodes nearest to its two ends."""
        drawn = self.js("""
            const centre = (g) => { const c = g.querySelector('circle, rect');
              return c.tagName === 'circle' ? [+c.getAttribute('cx'), +c.getAttribute('cy')]
                : [+c.getAttribute('x') + 13, +c.getAttribute('y') + 11]; };
            const nodes = [...document.querySelectorAll('#picture g.node')].map((g) => [g.dataset.object, centre(g)]);
            const paths = [...document.querySelectorAll('#picture g.path')].map((g) => {
              const points = g.querySelector('polyline').getAttribute('points').split(' ');
              return [g.dataset.object, points[0].split(',').map(Number), points[points.length - 1].split(',').map(Number)];
            }).concat(shapeParts("paths")
              .map((part) => [part.object, part.points[0], part.points[part.points.length - 1]]));
            return JSON.stringify({nodes, paths});""")
        drawn = json.loads(drawn)

        def nearest(point):
            return min(drawn["nodes"], key=lambda n: math.dist(n[1], point))[0]
        return {name: (nearest(first), nearest(last)) for name, first, last in drawn["paths"]}

    def point_on(self, name):
        """A point of the screen on the line of a path or link drawn as part of its style's shape,
        where no element of the picture (a node, a selected path) and no other line is nearer."""
        return self.js("""
            const part = shapeParts().find((p) => p.object === arguments[0]), origin = pictureOrigin();
            for (let i = 1; i < part.points.length; ++i)
              for (const t of [0.5, 0.4, 0.6, 0.3, 0.7]) {
                const [ax, ay] = part.points[i - 1], [bx, by] = part.points[i];
                const x = origin.x + (ax + (bx - ax) * t) * view.scale, y = origin.y + (ay + (by - ay) * t) * view.scale;
                if (!document.elementFromPoint(x, y).closest('[data-object]') && shapePartAt(x, y) === part)
                  return [Math.round(x), Math.round(y)];
              }
            return null;""", name)

    def pointer_to(self, at):
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(*at)
        actions.perform()

    def label(self, path):
        return self.driver.find_element(By.CSS_SELECTOR, f'#picture g.path-label[data-object="{path}"] text')

    def shown_labels(self):
        """The paths whose label the page shows."""
        return sorted(e.get_attribute("data-object")
                      for e in self.driver.find_elements(By.CSS_SELECTOR, "#picture g.path-label") if e.is_displayed())

    def modal(self, kind):
        return self.until(lambda: self.driver.find_element(By.CSS_SELECTOR, f"#modal .window.{kind}"), f"a {kind}")

    def no_modal(self):
        self.until(lambda: not self.driver.find_element(By.ID, "modal").is_displayed(), "the modal window gone")

    def error(self):
        return self.driver.find_element(By.ID, "error").text

    def messages(self):
        return [li.text for li in self.driver.find_elements(By.CSS_SELECTOR, "#messages li")]

    def name_heights(self):
        """Each node's name by its node: the height it shows at on the screen in pixels, 0 when not shown."""
        self.until(lambda: self.js("return names.size > 0 && !names.pending"), "the names placed for the scale")
        return self.js("""return Object.fromEntries([...document.querySelectorAll('#picture g.node')].map((g) => {
            const style = getComputedStyle(g.querySelector(':scope > text'));
            return [g.dataset.object, style.display === 'none' ? 0 : parseFloat(style.fontSize) * view.scale]; }));""")

    def hover(self, css):
        ActionChains(self.driver).move_to_element(self.driver.find_element(By.CSS_SELECTOR, css)).perform()

    def rect(self, css):
        """The element's box in the viewport: left, top, right, bottom."""
        return self.js("""const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return [r.left, r.top, r.right, r.bottom];""", css)

    def inside(self, css, within="#canvas"):
        (l, t, r, b), (L, T, R, B) = self.rect(css), self.rect(within)
        return l >= L - 0.5 and t >= T - 0.5 and r <= R + 0.5 and b <= B + 0.5

    def covered_by_a_window(self, css):
        """Whether a dialog lies over the element."""
        return self.js("""const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return [...document.querySelectorAll('section.dialog')].some((d) => { const w = d.getBoundingClientRect();
              return w.left < r.right && r.left < w.right && w.top < r.bottom && r.top < w.bottom; });""", css)

    def wheel(self, x, y, delta):
        """Turns the mouse wheel over the canvas at x, y of the viewport."""
        self.js("""document.getElementById('canvas').dispatchEvent(new WheelEvent('wheel',
            {deltaY: arguments[2], clientX: arguments[0], clientY: arguments[1], bubbles: true, cancelable: true}));""",
                x, y, delta)

    def screenshot(self, name):
        os.makedirs(ARTEFACTS, exist_ok=True)
        self.driver.save_screenshot(os.path.join(ARTEFACTS, name))


def viewport(driver, width, height):
    """Sizes the browser's window so that the page gets width x height."""
    driver.set_window_size(width, height)
    inner = driver.execute_script("return [innerWidth, innerHeight];")
    driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1500,1000"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver = start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="xeqhost-browser-")

    def tearDown(self):
        shutil.rmtree(self.workdir)

    def serve(self, example, model, positions=None):
        server = Server(example, model, self.workdir, positions)
        self.addCleanup(lambda: self.assertEqual(server.stop(), 0, "xeqhost serve did not stop cleanly"))
        return server

    @staticmethod
    def alert(page):
        try:
            return page.driver.switch_to.alert
        except NoAlertPresentException:
            return None

    def display_reachability(self, page, network):
        page.menu("Reachability Analysis")
        page.type("ra/find_network", "edt_ip_network", network)
        page.toggle("ra/find_network", "chk_aggregate", True)
        page.toggle("ra/find_network", "chk_next_hop", True)
        page.press("ra/find_network", "btk_display")

    def test_campus_reachability_find_node_export_and_clear(self):
        server = self.serve("campus", "campus.json")
        page = Page(self.driver, server.address)
        self.display_reachability(page, "10.1.1.0/24")
        marks = {"top.campus.core": "O", "top.campus.east": "C", "top.campus.west": "R"}
        page.until(lambda: page.marks() == marks, f"the marks {marks}")
        self.assertEqual(page.paths(), {
            "top.ospf: core (core-ge0) -> east (east-ge0)": ("top.campus.core", "top.campus.east"),
            "top.rip: west (west-ge0) -> core (core-ge1)": ("top.campus.west", "top.campus.core")})
        report = page.until(lambda: page.table("ra/reach_report", "tbl_reach_report"), "the reachability report")
        self.assertEqual([cells[:3] for cells, _ in report], [
            ["top.campus.core", "10.1.1.0/24", "ospf"], ["top.campus.east", "10.1.1.0/24", "direct"],
            ["top.campus.west", "10.1.0.0/16", "rip"]])
        page.move("ra/find_network", 800, 380)  # off the routers, for the picture
        page.screenshot("campus-reachability.png")

        # Find Node with the IP report; its export through the file chooser.
        page.pick("ra/find_network", "pop_dialog_selector", "Find Node")
        page.type("ra/find_node", "edt_ip_address", "10.1.0.0/16")
        page.toggle("ra/find_node", "chk_report", True)
        page.press("ra/find_node", "btn_find")
        rows = [(["top.campus.east_pc2", "IF0", "10.1.1.20"], False), (["top.campus.east", "east-ge1", "10.1.1.1"], True),
                (["top.campus.east_pc1", "IF0", "10.1.0.10"], False), (["top.campus.east", "east-ge1", "10.1.0.1"], False)]
        page.until(lambda: page.table("ra/ip_report", "tbl_ip_report") == rows, "the IP report's rows")
        page.press("ra/ip_report", "btn_export")
        chooser = page.modal("chooser")
        page.until(lambda: chooser.find_elements(By.XPATH, './/li[.="campus.json"]'), "the model directory's files")
        page.screenshot("campus-export-chooser.png")
        path = chooser.find_element(By.CSS_SELECTOR, "input.path")
        path.clear()
        path.send_keys("/etc/report.csv")
        chooser.find_element(By.CSS_SELECTOR, "button.choose").click()
        page.idle()
        self.assertIn("lies outside", page.error())
        self.assertFalse(os.path.exists("/etc/report.csv"))
        path.clear()
        path.send_keys(os.path.join(server.dir, "report.csv"))
        chooser.find_element(By.CSS_SELECTOR, "button.choose").click()
        page.no_modal()
        with open(os.path.join(server.dir, "report.csv")) as exported:
            self.assertEqual(exported.read().splitlines(), [",".join(cells) for cells, _ in rows])

        # Exporting onto a file that exists asks first; onto the open model, never.
        os.truncate(os.path.join(server.dir, "report.csv"), 0)
        page.press("ra/ip_report", "btn_export")
        chooser = page.modal("chooser")
        path = chooser.find_element(By.CSS_SELECTOR, "input.path")
        for name, answer in (("campus.json", None), ("report.csv", "dismiss"), ("report.csv", "accept")):
            path.clear()
            path.send_keys(os.path.join(server.dir, name))
            chooser.find_element(By.CSS_SELECTOR, "button.choose").click()
            if answer:
                question = page.until(lambda: self.alert(page), "the question before replacing")
                self.assertIn("Replace", question.text)
                getattr(question, answer)()
            page.idle()
            if name == "campus.json":
                self.assertIn("is the open model", page.error())
            if answer == "dismiss":
                self.assertEqual(os.path.getsize(os.path.join(server.dir, "report.csv")), 0)
        page.no_modal()
        self.assertGreater(os.path.getsize(os.path.join(server.dir, "report.csv")), 0)
        with open(os.path.join(server.dir, "campus.json")) as model:
            self.assertEqual(json.load(model)["format"], "xeq-model")
        page.close("ra/ip_report")

        # An address nobody owns: the plug-in waits in a prompt until it is answered.
        page.type("ra/find_node", "edt_ip_address", "10.9.0.0/16")
        page.control("ra/find_node", "btn_find", "button").click()
        prompt = page.modal("prompt")
        self.assertIn("No Node Found", prompt.text)
        page.screenshot("campus-prompt.png")
        prompt.find_element(By.XPATH, './/button[.="OK"]').click()
        page.no_modal()
        page.idle()

        # Clear, from the reachability page.
        page.pick("ra/find_node", "pop_dialog_selector", "Display Reachability")
        page.press("ra/find_network", "btn_clear")
        page.until(lambda: page.marks() == {} and page.paths() == {}, "the model cleared")

        # Bad requests: an error in the page, the server going on.
        page.js("act({act: 'press', dialog: '999', control: 'btn_clear'});")
        page.until(lambda: "no open window" in page.error(), "the error for a missing window")
        page.js("act({act: 'click', object: 'top.nowhere', button: 'right'});")
        page.until(lambda: "no object 'top.nowhere'" in page.error(), "the error for a missing object")
        page.js("act({act: 'type', dialog: arguments[0], control: 'no_such_control', text: 'x'});",
                page.dialog("ra/find_network").get_attribute("data-id"))
        page.until(lambda: "no_such_control" in page.error(), "the error for a missing control")
        base = server.address.split("?")[0]
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(base + "api/state", timeout=WAIT)
        self.assertEqual(refused.exception.code, 403)

    def assert_names_readable(self, page):
        """Every node's name shows at least 10 pixels high, or, where it would cover another, while the
        pointer is on its node."""
        heights = page.name_heights()
        for node, height in heights.items():
            if height == 0:
                page.hover(f'#picture g.node[data-object="{node}"] > :is(circle, rect)')
                height = page.name_heights()[node]
            self.assertGreaterEqual(height, 10, f"the name of {node}")
        self.assertTrue(any(heights.values()), "names shown without the pointer")

    def laptop(self):
        """The page as a 1366x768 screen shows it below the browser's own bars."""
        viewport(self.driver, 1366, 640)
        self.addCleanup(lambda: self.driver.set_window_size(1500, 1000))

    # A campus spread wider and taller than the view: east_pc2 lies far from the others.
    SPREAD = {"top.campus.core": [400, 300], "top.campus.east": [900, 300], "top.campus.west": [100, 300],
              "top.campus.east_switch": [900, 700], "top.campus.east_pc1": [1200, 900],
              "top.campus.east_pc2": [2600, 1900], "top.campus.west_server": [100, 700],
              "top.campus.lab_pc": [600, 900]}

    def test_fit_and_find_node_bring_the_model_into_view_and_enter_finds(self):
        self.laptop()
        server = self.serve("campus", "campus.json", self.SPREAD)
        page = Page(self.driver, server.address)
        svg, pc2 = "#picture svg", '#picture g.node[data-object="top.campus.east_pc2"]'
        page.until(lambda: page.inside(svg), "a picture larger than the view fitted when the page opens")
        self.assertLess(page.js("return view.scale"), 0.6)
        self.assert_names_readable(page)
        canvas = self.driver.find_element(By.ID, "canvas")
        ActionChains(self.driver).move_to_element_with_offset(canvas, 650, 0).click_and_hold() \
            .move_by_offset(-1300, 0).release().perform()  # the picture panned out of the view
        self.assertFalse(page.inside(pc2), "east_pc2 out of view before it is found")

        # Enter in the field sends the text typed, then presses Find.
        page.menu("Reachability Analysis")
        page.pick("ra/find_network", "pop_dialog_selector", "Find Node")
        field = page.control("ra/find_node", "edt_ip_address", "input")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("10.1.1.20", Keys.ENTER)
        page.idle()
        page.until(lambda: page.js("return document.querySelector(arguments[0]).classList.contains('selected')", pc2),
                   "east_pc2 found and selected")
        page.until(lambda: page.inside(pc2), "east_pc2 brought into view")
        self.assertEqual(page.js("return view.scale"), 1, "found at a scale where its name can be read")
        self.assertEqual(page.name_heights()["top.campus.east_pc2"], 11)
        self.assertFalse(page.covered_by_a_window(pc2), "the Find Node window moved off the node it found")
        page.screenshot("campus-find-node-in-view.png")

        # Zoomed into another corner and found again: brought back at that scale.
        for _ in range(2):
            page.wheel(20, 80, -400)
        self.assertFalse(page.inside(pc2))
        scale = page.js("return view.scale")
        page.control("ra/find_node", "edt_ip_address", "input").send_keys(Keys.ENTER)
        page.idle()
        page.until(lambda: page.inside(pc2), "east_pc2 brought into view when found a second time")
        self.assertEqual(page.js("return view.scale"), scale)

        self.driver.find_element(By.ID, "fit").click()
        self.assertTrue(page.inside(svg), "Fit shows the whole picture")
        self.assertLess(page.js("return view.scale"), 0.6)

    def test_the_reachability_report_fits_a_laptop_and_exports(self):
        self.laptop()
        server = self.serve("campus", "campus.json")
        page = Page(self.driver, server.address)
        self.display_reachability(page, "10.1.1.0/24")
        page.until(lambda: len(page.table("ra/reach_report", "tbl_reach_report")) == 3, "the reachability report")
        report = 'section.dialog[data-name="ra/reach_report"]'
        self.assertTrue(page.inside(report, "body"), "the report inside the page")
        for name in ("ra/find_network", "ra/reach_report"):
            for node in ('[data-object="top.campus.core"]', '[data-object="top.campus.east"]',
                         '[data-object="top.campus.west"]'):
                self.assertFalse(page.covered_by_a_window(f"#picture g.node{node}"), f"{name} over a marked router")
        page.screenshot("campus-laptop-report.png")
        page.press("ra/reach_report", "btn_export")  # scrolled to within the window's body when it must be
        page.modal("chooser").find_element(By.XPATH, './/button[.="Cancel"]').click()
        page.no_modal()

    def serve_enterprise(self):
        """The enterprise example with its routing tables (the golden copy the simulation writes)."""
        server = self.serve("enterprise", "enterprise.json")
        shutil.copy(os.path.join(EXAMPLES, "tests", "enterprise.atv.xml"), server.dir)
        return server

    # A laptop's screen and a network in the corner where the report would
    # open: the windows go where they leave the network's router in view,
    # the picture moving where they cannot; names readable at Fit.
    def test_at_laptop_size_the_windows_leave_the_network_asked_for_in_view(self):
        self.laptop()
        page = Page(self.driver, self.serve_enterprise().address)
        page.until(lambda: page.inside("#picture svg"), "the picture fitted")
        self.assert_names_readable(page)
        self.display_reachability(page, "10.20.10.0/24")
        for network in ("10.20.10.0/24", "10.30.20.0/24", "198.51.100.0/24"):
            page.type("ra/find_network", "edt_ip_network", network)
            page.press("ra/find_network", "btk_display")
            page.until(lambda: page.table("ra/reach_report", "tbl_reach_report"), "the reachability report")
            page.idle()
            held = page.js("""return [...document.querySelectorAll('#picture g.node[data-icon="selection"]')]
                .map((g) => g.dataset.object);""")
            self.assertEqual(len(held), 1, network)
            node = f'#picture g.node[data-object="{held[0]}"]'
            page.until(lambda: page.inside(node) and not page.covered_by_a_window(node),
                       f"{held[0]}, holding {network}, in view and clear of the windows")
            page.screenshot(f"enterprise-laptop-{network.split('/')[0]}.png")
            page.press("ra/find_network", "btn_clear")  # the report goes with the marks
            self.driver.find_element(By.ID, "fit").click()

    # The host's menu item on a host picked in the picture: the address asked
    # for in a prompt, Enter answering it; each branch drawn in the colour of
    # its fate, which the legend names; the messages newest last.
    def test_trace_route_from_a_picked_host(self):
        page = Page(self.driver, self.serve_enterprise().address)
        page.click(lambda: self.driver.find_element(
            By.CSS_SELECTOR, '#picture g.node[data-object="top.branch1.br1_pc1"] > rect'), "br1_pc1 picked")
        page.idle()
        page.menu("Trace Route")
        prompt = page.modal("prompt")
        self.assertIn("From top.branch1.br1_pc1 to the address:", prompt.text)
        field = prompt.find_element(By.CSS_SELECTOR, "input")
        self.assertEqual(self.driver.switch_to.active_element, field, "the field takes what is typed")
        field.send_keys("10.10.20.10", Keys.ENTER)
        page.no_modal()
        page.idle()
        page.until(lambda: page.messages()[-1:] == ["info: 2 branches: 2 delivered"], "the trace said, newest last")
        self.assertIn("info: branch 1: delivered to top.hq.hq_mail", page.messages())
        traced = {name: ends for name, ends in page.paths().items() if name.startswith("top.trace")}
        self.assertEqual(traced, {"top.trace 1: delivered at hq_mail": ("top.branch1.br1_pc1", "top.hq.hq_mail"),
                                  "top.trace 2: delivered at hq_mail": ("top.branch1.br1_pc1", "top.hq.hq_mail")})
        legend = """return [...document.querySelectorAll('#picture g.legend-path text')].map((t) => t.textContent);"""
        self.assertEqual(page.js(legend), ["trace: delivered"])
        page.screenshot("enterprise-trace-route.png")

        # Again, to where branch 2's static routes send packets round: the
        # address last asked for offered, the loop drawn in its own colour.
        page.menu("Trace Route")
        field = page.modal("prompt").find_element(By.CSS_SELECTOR, "input")
        self.assertEqual(field.get_attribute("value"), "10.10.20.10")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("10.30.99.1", Keys.ENTER)
        page.no_modal()
        page.until(lambda: page.messages()[-1:] == ["info: 1 branch: 1 loop"], "the loop said")
        self.assertIn("warning: branch 1: loop at top.branch2.br2_gw: top.hq.hq_wan -> top.branch2.br2_gw -> "
                      "top.hq.hq_wan", page.messages())
        page.until(lambda: page.js(legend) == ["trace: loop"], "the loop in the legend, the last trace gone")
        self.assertEqual(len(page.paths()), 1)
        page.screenshot("enterprise-trace-route-loop.png")

    # A long report draws only the rows in its view: scrolled anywhere, the
    # rows in view are drawn, and its last row can be reached.
    def test_a_long_report_shows_its_rows_wherever_it_is_scrolled(self):
        server = self.serve(write_chain(os.path.join(self.workdir, "generated", "chain"), 400), "chain.json")
        page = Page(self.driver, server.address)
        self.display_reachability(page, "10.200.0.0/16")
        table = 'section.dialog[data-name="ra/reach_report"] .control.table'
        page.until(lambda: page.js(f"return document.querySelector('{table} table').dataset.rows") == "400",
                   "the report of 400 routers")
        seen = []
        for fraction in (0, 0.5, 1):
            seen.append(page.js(f"""const box = document.querySelector('{table}');
                box.scrollTop = (box.scrollHeight - box.clientHeight) * arguments[0];
                box.dispatchEvent(new Event('scroll'));
                const r = box.getBoundingClientRect();
                return [0.3, 0.6, 0.95].map((y) => document.elementFromPoint(r.left + 30, r.top + r.height * y))
                  .map((e) => e && e.closest('td') ? e.closest('tr').cells[0].textContent : '');""", fraction))
        for rows in seen:
            self.assertTrue(all(name.startswith("top.net.r") for name in rows), seen)
        self.assertEqual(len({name for rows in seen for name in rows}), 9, seen)
        last = page.js(f"const rows = document.querySelectorAll('{table} tbody tr'); return rows[rows.length - 1].className")
        self.assertNotEqual(last, "spacer", "scrolled to the end, the last row is drawn")

    # A long run of the host's own: the page is answered while it goes, its
    # progress bar moves on beside a Cancel button, other acts are refused,
    # and Cancel ends it, writing nothing.
    def test_a_long_simulation_shows_its_progress_and_can_be_cancelled(self):
        server = self.serve(write_long_run(os.path.join(self.workdir, "generated", "long"), 1000), "long.json")
        page = Page(self.driver, server.address)
        shown = lambda id: self.driver.find_element(By.ID, id).is_displayed()
        bar = "return document.getElementById('progress-bar').value"
        page.menu("Run Simulation")
        page.until(lambda: shown("cancel-run"), "the Cancel button while the run goes")
        self.assertTrue(shown("progress"))
        self.assertEqual(self.driver.find_element(By.ID, "progress-text").text, "Running the routing simulation")
        first = page.js(bar)
        page.until(lambda: page.js(bar) > first, "the progress bar moving on")
        page.screenshot("long-run-progress.png")

        page.menu("Run Simulation")
        self.assertEqual(page.error(), "the routing simulation is running: wait for its end, or cancel it")
        self.driver.find_element(By.ID, "cancel-run").click()
        page.until(lambda: "info: the routing simulation was cancelled: nothing written" in page.messages(),
                   "the message that the run was cancelled")
        page.until(lambda: not shown("progress") and not shown("cancel-run"), "the progress bar and Cancel gone")
        self.assertFalse(os.path.exists(os.path.join(server.dir, "long.atv.xml")))
        self.assertFalse(any(m.startswith("info: wrote") for m in page.messages()))

    def test_a_server_that_is_gone_is_said_so_with_a_reload_offered(self):
        server = self.serve("campus", "campus.json")
        page = Page(self.driver, server.address)
        self.assertFalse(self.driver.find_element(By.ID, "gone").is_displayed())
        self.assertEqual(server.stop(), 0)
        gone = page.until(lambda: self.driver.find_element(By.ID, "gone") if self.driver.find_element(
            By.ID, "gone").is_displayed() else None, "the notice that the server is gone")
        self.assertIn("server is gone", gone.text)
        self.assertTrue(gone.find_element(By.ID, "reload").is_displayed())
        page.menu("Reachability Analysis")  # an act meanwhile: the notice, not a browser's error text
        self.assertNotIn("fetch", page.error().lower())
        self.assertTrue(gone.is_displayed())

    def test_enterprise_shortcut_path_shows_its_igp_route(self):
        server = self.serve("enterprise", "enterprise.json")
        page = Page(self.driver, server.address)
        # The example comes without routing tables: the host's own menu item
        # computes them and writes the file the analysis reads.
        self.assertFalse(os.path.exists(os.path.join(server.dir, "enterprise.atv.xml")))
        page.menu("Run Simulation")
        page.until(lambda: "info: bgp: 9 of 9 sessions up, 18 routes installed" in page.messages(), "the summary")
        page.until(lambda: any(m.startswith("info: wrote ") and m.endswith("enterprise.atv.xml")
                               for m in page.messages()), "the routing export file written")
        self.assertTrue(os.path.exists(os.path.join(server.dir, "enterprise.atv.xml")))
        self.display_reachability(page, "198.51.100.0/24")
        shortcut = "top.bgp: hq_core1 () -> isp_edge (isp_edge-ge0)"
        page.until(lambda: page.paths().get(shortcut) == ("top.hq.hq_core1", "top.isp.isp_edge"), "the shortcut path")
        self.assertEqual(page.marks().get("top.branch2.br2_gw"), "S")
        page.close("ra/reach_report")
        before = page.dialog("ra/find_network").location
        page.move("ra/find_network", 880, 300)
        dropped = page.dialog("ra/find_network").location
        self.assertEqual(dropped, {"x": before["x"] + 880, "y": before["y"] + 300})
        # Drawn anew from the server's state: the window is where it was dropped.
        self.driver.refresh()
        page.until(lambda: page.dialog("ra/find_network").location == dropped, "the dialog where it was dropped")

        # A path's label shows on hover only, and stays while the path is selected.
        # Paths not selected are drawn as one shape per style: the page finds
        # the one under the pointer and gives it an element of its own.
        self.assertEqual(page.shown_labels(), [])
        self.assertFalse(self.driver.find_elements(By.CSS_SELECTOR, "#picture g.path"), "no path an element of its own")
        on_shortcut = page.point_on(shortcut)
        self.assertTrue(on_shortcut, "a point on the shortcut path alone")
        page.pointer_to(on_shortcut)
        page.until(lambda: page.shown_labels() == [shortcut], "the label of the path under the pointer")
        self.assertEqual(page.js("return [...document.querySelectorAll('#picture g.path')].map((g) => g.dataset.object)"),
                         [shortcut])
        # Hover texts come as data: the part under the pointer gets its title then.
        title = "return document.querySelector(arguments[0]).querySelector(':scope > title')?.textContent || ''"
        self.assertTrue(page.js(title, f'#picture g.path[data-object="{shortcut}"]').startswith(
            shortcut.removeprefix("top.") + "\n"))
        core = '#picture g.node[data-object="top.hq.hq_core1"]'
        self.assertEqual(page.js(title, core), "", "no title before the pointer comes")
        page.hover(f"{core} > circle")
        page.until(lambda: page.js(title, core).startswith("top.hq.hq_core1 ("), "the router's title on hover")
        self.assertFalse(self.driver.find_elements(By.CSS_SELECTOR, "#picture g.path"), "the path's element gone")
        # So are the badges: the one under the pointer shows what it means.
        badge = page.js("""const part = shapeParts("badges").find((p) => p.object === 'top.hq.hq_core1');
            const origin = pictureOrigin();
            return [Math.round(origin.x + part.points[0][0] * view.scale), Math.round(origin.y + part.points[0][1] * view.scale)];""")
        page.pointer_to(badge)
        page.until(lambda: page.js(title, f"{core} > g.badge") == "bgp", "the badge's meaning on hover")
        # Links are one shape too: the one under the pointer shows its name.
        link, on_link = next((name, at) for name in page.js(
            "return shapeParts('links').map((p) => p.object)") if (at := page.point_on(name)))
        page.pointer_to(on_link)
        page.until(lambda: page.js(title, f'#picture g.link[data-object="{link}"]') == link, "the link's name on hover")
        page.pointer_to(on_shortcut)
        page.until(lambda: page.shown_labels() == [shortcut], "the label again")
        ActionChains(self.driver).click().perform()  # on the path's line, where the pointer is
        page.idle()
        page.until(lambda: self.driver.find_elements(By.CSS_SELECTOR, "#picture g.path.selected")
                   and page.js("return document.querySelector('#picture g.path.selected').dataset.object") == shortcut,
                   "the path selected")
        ActionChains(self.driver).move_to_element(self.driver.find_element(By.ID, "model-path")).perform()  # off the picture
        self.assertEqual(page.shown_labels(), [shortcut], "a selected path keeps its label")

        ActionChains(self.driver).context_click(page.label(shortcut)).perform()
        entry = page.until(lambda: self.driver.find_element(By.XPATH, '//ul[@id="popup"]/li[.="Show IGP Route"]'),
                           "the shortcut path's popup menu")
        entry.click()
        page.idle()
        route = {"top.ospf: hq_core1 (hq_core1-ge0) -> hq_border (hq_border-ge1)": ("top.hq.hq_core1", "top.hq.hq_border"),
                 "top.direct: hq_border (hq_border-ge0) -> isp_edge (isp_edge-ge0)": ("top.hq.hq_border", "top.isp.isp_edge")}
        page.until(lambda: route.items() <= page.paths().items(), "the IGP route of hq_core1 to its BGP next hop")
        self.assertFalse(self.driver.find_element(By.ID, "popup").is_displayed())
        self.assertEqual([m for m in page.messages() if m.startswith("popup menu")], ["popup menu: [Show IGP Route]"])
        # The legend names the kinds of path the plug-in declares, in its order;
        # the node of the analysis's settings is a card, not a device.
        self.assertEqual(page.js("""return [...document.querySelectorAll('#picture g.legend-path text')]
            .map((t) => t.textContent);"""), ["next hop", "IGP trace", "BGP shortcut"])
        self.assertTrue(self.driver.find_elements(
            By.CSS_SELECTOR, '#picture g.node.configuration[data-object="top.Config_Reachability_Analysis"]'))
        page.screenshot("enterprise-igp-route.png")

        self.driver.find_element(By.ID, "save").click()
        page.idle()
        page.until(lambda: any(m.startswith("saved ") for m in page.messages()), "the model saved")
        with open(os.path.join(server.dir, "enterprise.json")) as saved:
            self.assertIn('"ra_shortcut_path"', saved.read())  # the drawn paths were saved with the model


if __name__ == "__main__":
    unittest.main(verbosity=2)
