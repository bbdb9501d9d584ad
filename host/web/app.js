// The editor's page: it shows what the server's user-interface model holds
// and sends the user's acts to it. All state lives in the server; the page
// asks for it after every act and every second.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const $ = (id) => document.getElementById(id);
const seen = { events: 0, picture: "", version: "", zooms: null, windows: new Map(), asked: 0, shown: 0 };
let acting = Promise.resolve(); // acts are sent one after the other, in order
let pending = 0; // acts sent and not yet answered

// ---- talking to the server --------------------------------------------------------
// A request that reaches no server says so in the page, which goes on asking
// and takes the notice down when the server answers again.
async function request(path, options = {}) {
  let reply;
  try {
    reply = await fetch(path, { ...options, headers: { "X-Token": token, "Content-Type": "application/json" } });
  } catch {
    showGone(true);
    throw Object.assign(new Error("the server does not answer"), { gone: true });
  }
  showGone(false);
  const body = await reply.json().catch(() => ({ error: `the server answered ${reply.status} ${reply.statusText}`.trim() }));
  if (body.error) throw Object.assign(new Error(body.error), { body });
  return body;
}

// Written only when it changes: a write invalidates the page's style, and
// on a large picture the frame after it costs tens of milliseconds.
function showGone(gone) {
  if ($("gone").hidden === gone) $("gone").hidden = !gone;
}

function act(fields) {
  $("busy").hidden = ++pending === 0;
  acting = acting
    .then(() => request("api/act", { method: "POST", body: JSON.stringify(fields) }))
    .catch((e) => { // the server asks first (replacing a file): sent again once the user agrees
      if (!e.body || !e.body.confirm) throw e;
      if (confirm(e.body.confirm)) return request("api/act", { method: "POST", body: JSON.stringify({ ...fields, replace: true }) });
    })
    .then(() => showError(""), (e) => showError(e.gone ? "" : e.message))
    .then(() => { placing.acted = fields.dialog || null; })
    .then(refresh)
    .finally(() => { $("busy").hidden = --pending === 0; });
  return acting;
}

function showError(text) {
  $("error").textContent = text;
  $("error").hidden = !text;
}

async function refresh() {
  const asked = ++seen.asked;
  try {
    const state = await request(`api/state?events=${seen.events}&picture=${seen.picture}&version=${seen.version}`);
    if (asked < seen.shown) return; // a later state is on the page already
    seen.shown = asked;
    render(state);
  } catch (e) {
    if (!e.gone) showError(e.message);
  }
}

// ---- drawing the state -------------------------------------------------------------
function element(tag, props = {}, children = []) {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
}

// An idle poll brings only new events: nothing else is drawn again.
function render(state) {
  renderEvents(state.events, state.event_count);
  $("cancel-run").hidden = !state.running; // a run of the host's own goes: it can be cancelled
  if (state.unchanged) return;
  $("model-path").textContent = state.model;
  const redrawn = state.picture !== undefined;
  renderMenu(state.menu);
  if (redrawn) {
    $("picture").innerHTML = state.picture;
    forgetShapes();
    Object.assign(names, { size: 0, items: null }); // the new picture's names placed before it is laid out
    sizeNames();
    if (!seen.picture && overflows()) fit();
    seen.picture = state.picture_hash;
  }
  const opened = renderWindows(state.windows);
  renderPopup(state.popup);
  followZoom(state.zoom);
  placeWindows(opened, redrawn);
  seen.version = state.version;
}

function renderMenu(items) {
  const key = JSON.stringify(items);
  if ($("menu").dataset.key === key) return;
  $("menu").dataset.key = key;
  $("menu").replaceChildren(...items.map((item) =>
    element("button", { type: "button", textContent: item, onclick: () => act({ act: "menu", item }) })));
}

// Two refreshes can cross: only the events past those shown are new. The
// newest come last, as in a log, and stay in view unless the user scrolled
// back to read older ones.
function renderEvents(events, count) {
  const fresh = events.slice(Math.max(0, seen.events - (count - events.length)));
  seen.events = Math.max(seen.events, count);
  const log = $("log");
  const following = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
  for (const line of fresh) {
    if (line.startsWith("progress")) { renderProgress(line); continue; }
    const kind = line.split(":")[0];
    $("messages").append(element("li", { className: kind, textContent: line }));
  }
  if (following) log.scrollTop = log.scrollHeight;
}

function renderProgress(line) {
  const bar = $("progress-bar");
  const start = line.match(/^progress start: (.*) \((\d+)\)$/);
  if (start) {
    $("progress").hidden = false;
    $("progress-text").textContent = start[1];
    bar.max = Number(start[2]) || 1;
    bar.value = 0;
  } else if (line.startsWith("progress advance: ")) {
    bar.value += Number(line.slice(18));
  } else {
    $("progress").hidden = true;
  }
}

// A window is drawn again only when the server's view of it changed, so
// that typing in a field is not disturbed by the refreshes; the field being
// typed in keeps the focus when its window is drawn again. Returns the
// windows that were not on the page before.
function renderWindows(windows) {
  const modal = windows.filter((w) => w.kind !== "dialog").pop();
  const live = new Set();
  const opened = [];
  for (const w of windows.filter((w) => w.kind === "dialog" && w.visible)) {
    live.add(w.id);
    const key = JSON.stringify({ ...w, bounds: null }); // a window moved is placed anew, not drawn anew
    const old = seen.windows.get(w.id);
    if (old && old.key === key) {
      old.w = w;
      continue;
    }
    const node = dialogElement(w);
    if (old) {
      const focused = old.node.contains(document.activeElement) && document.activeElement.closest(".control");
      old.node.replaceWith(node);
      if (focused) node.querySelector(`.control[data-name="${CSS.escape(focused.dataset.name)}"] input`)?.focus();
    } else {
      $("desk").append(node);
      opened.push(w.id);
    }
    seen.windows.set(w.id, { key, node, w });
  }
  for (const [id, old] of seen.windows) {
    if (!live.has(id)) { old.node.remove(); seen.windows.delete(id); }
  }
  renderModal(modal);
  return opened;
}

function place(node, b) {
  Object.assign(node.style, { left: `${b.x}px`, top: `${b.y}px`, width: `${b.width}px`, height: `${b.height}px` });
}

// The controls lie on a sheet of the size their places need; a window
// taller than the view is cut to it and its body scrolls over the sheet.
function dialogElement(w) {
  const close = element("button", { type: "button", title: "Close", textContent: "×",
    onclick: () => act({ act: "close", dialog: w.id }) });
  const title = element("div", { className: "title" }, [element("span", { textContent: w.title }), close]);
  const sheet = element("div", { className: "sheet" }, w.controls.map((c) => controlElement(w, c)));
  sheet.style.height = `${Math.max(0, ...w.controls.map((c) => c.at.y + c.at.height)) + 8}px`;
  const body = element("div", { className: "body" }, [sheet]);
  const node = element("section", { className: "dialog" }, [title, body]);
  Object.assign(node.dataset, { name: w.name, id: w.id });
  place(node, fitted(w.bounds));
  dragToMove(title, node, w);
  return node;
}

function dragToMove(handle, node, w) {
  handle.addEventListener("mousedown", (down) => {
    if (down.target.tagName === "BUTTON") return;
    const dx = down.clientX - node.offsetLeft, dy = down.clientY - node.offsetTop;
    const follow = (e) => { node.style.left = `${e.clientX - dx}px`; node.style.top = `${e.clientY - dy}px`; };
    const drop = (e) => {
      removeEventListener("mousemove", follow);
      removeEventListener("mouseup", drop);
      const at = { x: Math.round(e.clientX - dx), y: Math.round(e.clientY - dy) };
      placing.sent.set(w.id, at);
      act({ act: "move", dialog: w.id, ...at }).then(() => placing.sent.delete(w.id));
    };
    addEventListener("mousemove", follow);
    addEventListener("mouseup", drop);
  });
}

function controlElement(w, c) {
  const on = { dialog: w.id, control: c.name };
  const label = () => element("label", { textContent: c.label });
  let parts;
  switch (c.kind) {
    case "edit": {
      const input = element("input", { type: "text", value: c.text });
      let sent = c.text;
      const typed = () => { if (input.value !== sent) { sent = input.value; act({ act: "type", ...on, text: sent }); } };
      input.onchange = typed;
      input.onkeydown = (e) => {
        if (e.key !== "Enter" || !w.default_button) return;
        e.preventDefault();
        typed();
        act({ act: "press", dialog: w.id, control: w.default_button });
      };
      parts = c.label ? [label(), input] : [input];
      break;
    }
    case "toggle": {
      const box = element("input", { type: "checkbox", checked: c.value !== 0 });
      box.onchange = () => act({ act: "toggle", ...on, on: box.checked });
      parts = [element("label", {}, [box, " ", c.label])];
      break;
    }
    case "popup": {
      const select = element("select", {}, c.entries.map((e, i) => element("option", { textContent: e, selected: i === c.value })));
      select.onchange = () => act({ act: "pick", ...on, entry: select.value });
      parts = c.label ? [label(), select] : [select];
      break;
    }
    case "button":
      parts = [element("button", { type: "button", textContent: c.label, onclick: () => act({ act: "press", ...on }) })];
      break;
    case "table":
      parts = [tableElement(c.table)];
      break;
    default:
      parts = [element("span", { textContent: c.text || c.label })];
  }
  const node = element("div", { className: `control ${c.kind}` }, parts);
  node.dataset.name = c.name;
  place(node, c.at);
  if (c.kind === "table") drawRowsInView(node, c.table, c.at.height);
  return node;
}

// The rows are written as markup and parsed at once: a report of 10,000
// routers built cell by cell took a second. The page's policy refuses
// style attributes in markup, so the few highlighted rows get theirs after.
function tableElement(t) {
  const table = element("table");
  table.innerHTML = `<thead>${rowsMarkup("th", [t.header])}</thead><tbody></tbody>`;
  table.dataset.rows = t.rows.length;
  return table;
}

function rowsMarkup(tag, rows, highlighted = () => false) {
  const escaped = (v) => String(v).replace(/[&<>]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;" })[c]);
  return rows.map((r, i) => `<tr${highlighted(i) ? ' class="highlighted"' : ""}>${
    r.map((v) => `<${tag}>${escaped(v)}</${tag}>`).join("")}</tr>`).join("");
}

// A long table has only the rows in its view and a screenful either side
// drawn, between spacers of the height of the rest: laying out 10,000 rows
// took the browser seconds. Rows are of one height (style.css).
const rowHeight = 19, drawnAround = 40;

function drawRowsInView(box, t, height) {
  const tbody = box.querySelector("tbody");
  const draw = () => {
    const all = t.rows.length <= 4 * drawnAround;
    const first = all ? 0 : Math.max(0, Math.floor(box.scrollTop / rowHeight) - drawnAround);
    const inView = Math.ceil((box.clientHeight || height) / rowHeight);
    const last = all ? t.rows.length : Math.min(t.rows.length, first + inView + 2 * drawnAround);
    const parsed = element("tbody");
    parsed.innerHTML = rowsMarkup("td", t.rows.slice(first, last), (i) => t.backgrounds[first + i]);
    [...parsed.rows].forEach((row, i) => { if (t.backgrounds[first + i]) row.style.background = t.backgrounds[first + i]; });
    const above = element("tr", { className: "spacer" }), below = element("tr", { className: "spacer" });
    above.style.height = `${first * rowHeight}px`;
    below.style.height = `${(t.rows.length - last) * rowHeight}px`;
    tbody.replaceChildren(...(first ? [above] : []), ...parsed.rows, ...(last < t.rows.length ? [below] : []));
  };
  draw();
  box.addEventListener("scroll", draw, { passive: true });
}

// ---- windows in the view ------------------------------------------------------------
// The window whose act was answered last; the places the page sent for
// windows, kept until the server's state has them, so that a state asked
// for before a move arrived does not put the window back.
const placing = { acted: null, sent: new Map() };

const titleHeight = 24; // the title bar above a window's controls, as style.css draws it

// A window's box, title bar included, cut to the part of the page below the
// header: its size at most the view's, all of it inside.
function fitted(b) {
  const top = $("canvas").offsetTop;
  const width = Math.min(b.width, innerWidth), height = Math.min(b.height + titleHeight, innerHeight - top);
  const clamp = (v, low, high) => Math.max(low, Math.min(v, high));
  return { x: clamp(b.x, 0, innerWidth - width), y: clamp(b.y, top, innerHeight - height), width, height };
}

// Every window inside the view; a window just opened, and the window whose
// act changed the picture, away from what is marked in the model and from
// the other windows where there is room, and never over the nodes holding
// the network an analysis marked (held): where no place keeps it clear, the
// picture moves to show it beside the windows. The server is told the
// places the page chose, so that they outlast a reload; the message line
// stays.
function placeWindows(opened, redrawn) {
  const first = !seen.version;
  const acted = redrawn && seen.windows.has(placing.acted) ? [placing.acted] : [];
  placing.acted = null;
  const moving = first ? [] : [...opened, ...acted];
  const marks = moving.length ? markedRects() : [];
  const held = moving.length ? heldRects() : [];
  for (const [id, { node, w }] of seen.windows) {
    const sent = placing.sent.get(id);
    if (sent && sent.x === w.bounds.x && sent.y === w.bounds.y) placing.sent.delete(id);
    let b = fitted(placing.sent.get(id) ? { ...w.bounds, ...sent } : w.bounds);
    if (moving.includes(id)) {
      const others = [...seen.windows.values()].filter((o) => o.w.id !== id).map((o) => o.node.getBoundingClientRect());
      b = awayFrom(b, [...marks, ...others, ...held]);
    }
    place(node, b);
    if (b.x !== w.bounds.x || b.y !== w.bounds.y) sendPlace(id, b);
  }
  if (held.length) showBesideWindows(held);
}

// Tells the server where a window now is, once.
function sendPlace(id, b) {
  const at = { x: Math.round(b.x), y: Math.round(b.y) };
  const sent = placing.sent.get(id);
  if (sent && sent.x === at.x && sent.y === at.y) return;
  placing.sent.set(id, at);
  acting = acting.then(() => request("api/act", { method: "POST", body: JSON.stringify({ act: "move", dialog: id, ...at }) }))
    .catch(() => placing.sent.delete(id)).then(refresh);
}

function markedRects() {
  const picture = $("picture");
  const marked = new Set(picture.querySelectorAll("g.path, g.node.selected, rect.zoom"));
  for (const node of picture.querySelectorAll("g.node[data-icon]")) marked.add(node);
  const paths = shapeParts("paths");
  const origin = pictureOrigin();
  return [...[...marked].map((e) => e.getBoundingClientRect()), ...paths.map((part) => partRect(part, origin))];
}

// The nodes badged as holding the marked network (the icon of a directly
// connected route): what the user asked about.
const heldWeight = 1000; // a cell of them weighs as much as a thousand cells of other marks
function heldRects() {
  return [...$("picture").querySelectorAll('g.node[data-icon="selection"]')].map((node) => {
    const { left, top, right, bottom } = node.getBoundingClientRect();
    return { left, top, right, bottom, weight: heldWeight };
  });
}

// The first of the held nodes moved into the view where no window covers
// it, as near to where it is as there is room, when a window covers it or
// it lies outside the view.
function showBesideWindows(held) {
  const canvas = $("canvas").getBoundingClientRect();
  const windows = [...seen.windows.values()].map((o) => o.node.getBoundingClientRect());
  const r = held[0];
  const covered = windows.some((w) => w.left < r.right && r.left < w.right && w.top < r.bottom && r.top < w.bottom);
  const inside = r.left >= canvas.left && r.right <= canvas.right && r.top >= canvas.top && r.bottom <= canvas.bottom;
  if (!covered && inside) return;
  // With room round it, for the network's other nodes where there is.
  const margin = Math.min(60, (canvas.width - (r.right - r.left)) / 2, (canvas.height - (r.bottom - r.top)) / 2);
  const box = { x: r.left - margin, y: r.top - margin, width: r.right - r.left + 2 * margin,
                height: r.bottom - r.top + 2 * margin };
  const to = awayFrom(box, windows, canvas);
  view.x += to.x - box.x;
  view.y += to.y - box.y;
  applyView();
}

// The place nearest to b, for a box of b's size inside area (the page
// below the header unless given), that covers the least weight of the
// obstacles (each cell of one weighs its weight, 1 unless it says); b
// itself when no place covers less. Cells of 8 pixels, counted with a
// table of sums, so that a thousand obstacles and every place in the view
// cost a few milliseconds.
function awayFrom(b, obstacles, area = null) {
  const cell = 8;
  const left = area ? area.left : 0, top = area ? area.top : $("canvas").offsetTop;
  const cols = Math.floor((area ? area.width : innerWidth) / cell);
  const rows = Math.floor((area ? area.height : innerHeight - top) / cell);
  const covered = new Uint32Array(cols * rows);
  for (const r of obstacles) {
    const c0 = Math.max(0, Math.floor((r.left - left) / cell)), c1 = Math.min(cols, Math.ceil((r.right - left) / cell));
    const r0 = Math.max(0, Math.floor((r.top - top) / cell)), r1 = Math.min(rows, Math.ceil((r.bottom - top) / cell));
    for (let y = r0; y < r1; ++y)
      for (let x = c0; x < c1; ++x) covered[y * cols + x] = Math.max(covered[y * cols + x], r.weight || 1);
  }
  const sums = new Uint32Array((cols + 1) * (rows + 1)); // sums[(y)(cols+1)+x]: the cells above and left of (x, y)
  for (let y = 0; y < rows; ++y)
    for (let x = 0, row = 0; x < cols; ++x) {
      row += covered[y * cols + x];
      sums[(y + 1) * (cols + 1) + x + 1] = sums[y * (cols + 1) + x + 1] + row;
    }
  const w = Math.ceil(b.width / cell), h = Math.ceil(b.height / cell);
  const cost = (x, y) => {
    const x1 = Math.min(cols, x + w), y1 = Math.min(rows, y + h);
    return sums[y1 * (cols + 1) + x1] - sums[y * (cols + 1) + x1] - sums[y1 * (cols + 1) + x] + sums[y * (cols + 1) + x];
  };
  const at = { x: Math.floor((b.x - left) / cell), y: Math.floor((b.y - top) / cell) };
  const inside = at.x >= 0 && at.y >= 0 && at.x + w <= cols && at.y + h <= rows;
  let best = inside ? { ...at, cost: cost(at.x, at.y), distance: 0 } : { cost: Infinity };
  if (best.cost === 0) return b;
  for (let y = 0; y + h <= rows; ++y)
    for (let x = 0; x + w <= cols; ++x) {
      const c = cost(x, y), distance = Math.hypot(x - at.x, y - at.y);
      if (c < best.cost || (c === best.cost && distance < best.distance)) best = { x, y, cost: c, distance };
    }
  if (best.cost === Infinity || (best.x === at.x && best.y === at.y)) return b;
  return { ...b, x: best.x * cell + left, y: best.y * cell + top };
}

// ---- prompts and choosers: modal ----------------------------------------------------
function renderModal(w) {
  const key = w ? JSON.stringify(w) : "";
  if ($("modal").dataset.key === key) return;
  $("modal").dataset.key = key;
  $("modal").hidden = !w;
  if (!w) return $("modal").replaceChildren();
  $("modal").replaceChildren(w.kind === "prompt" ? promptElement(w) : chooserElement(w));
}

// A prompt that asks for a text has its fields below its lines: what is
// typed goes with the answer, and Enter answers with its first button.
function promptElement(w) {
  const fields = w.controls.filter((c) => c.kind === "edit").map((c) => {
    const input = element("input", { type: "text", value: c.text });
    input.dataset.name = c.name;
    input.onkeydown = (e) => {
      if (e.key !== "Enter") return;
      e.preventDefault();
      answer(w.buttons[0]);
    };
    return element("label", { className: "field" }, [c.label, " ", input]);
  });
  const answer = (button) => {
    if (button === w.buttons[0])
      for (const input of fields.map((f) => f.querySelector("input")))
        act({ act: "type", dialog: w.id, control: input.dataset.name, text: input.value });
    act({ act: "answer", dialog: w.id, button });
  };
  const buttons = w.buttons.map((b) => element("button", { type: "button", textContent: b, onclick: () => answer(b) }));
  const box = element("div", { className: "window prompt" }, [
    element("h2", { textContent: w.title }),
    ...w.lines.map((l) => element("p", { textContent: l })),
    ...fields,
    element("div", { className: "buttons" }, buttons)]);
  setTimeout(() => fields[0]?.querySelector("input").focus());
  return box;
}

function chooserElement(w) {
  // The files of the types asked for ("(*.csv)") first, after the folders.
  const suffixes = w.file_types.flatMap((t) => t.match(/\*\.[^\s;,()]+/g) || []).map((p) => p.slice(1).toLowerCase());
  const asked = (e) => e.directory ? 2 : !suffixes.length || suffixes.some((x) => e.name.toLowerCase().endsWith(x)) ? 1 : 0;
  const path = element("input", { type: "text", className: "path" });
  const list = element("ul", { className: "files" });
  const where = element("p", { className: "where" });
  const open = async (dir) => {
    try {
      const listing = await request(`api/files?dir=${encodeURIComponent(dir)}`);
      where.textContent = listing.dir;
      const up = listing.parent ? [{ name: "..", directory: true, to: listing.parent }] : [];
      const roots = listing.roots.filter((r) => r !== listing.dir).map((r) => ({ name: r, directory: true, to: r }));
      const entries = listing.entries.map((e) => ({ ...e, to: `${listing.dir}/${e.name}` }))
        .sort((a, b) => asked(b) - asked(a));
      list.replaceChildren(...[...up, ...roots, ...entries].map((e) => element("li", {
        className: e.directory ? "directory" : "file", textContent: e.name,
        onclick: () => { path.value = e.to; if (e.directory) open(e.to); } })));
      if (!path.value || w.save) path.value = w.save ? `${listing.dir}/${path.value.split("/").pop() || ""}` : listing.dir;
      showError("");
    } catch (e) {
      showError(e.message);
      if (dir !== "") open("");
    }
  };
  open(w.start_dir);
  const what = `${w.save ? "Save" : "Open"} ${w.directory ? "a directory" : "a file"} ${w.file_types.join(" ")}`;
  return element("div", { className: "window chooser" }, [
    element("h2", { textContent: w.title }), element("p", { textContent: what }), where, list, path,
    element("div", { className: "buttons" }, [
      element("button", { type: "button", textContent: "Cancel", onclick: () => act({ act: "cancel", dialog: w.id }) }),
      element("button", { type: "button", className: "choose", textContent: "Choose",
        onclick: () => act({ act: "choose", dialog: w.id, path: path.value }) })])]);
}

// ---- the popup menu of an object ------------------------------------------------------
let popupAt = { x: 0, y: 0 };

function renderPopup(entries) {
  const popup = $("popup");
  const key = entries ? JSON.stringify(entries) : "";
  popup.hidden = !entries;
  Object.assign(popup.style, { left: `${popupAt.x}px`, top: `${popupAt.y}px` });
  if (popup.dataset.key === key) return;
  popup.dataset.key = key;
  popup.replaceChildren(...(entries || []).map((entry) =>
    element("li", { textContent: entry, onclick: () => act({ act: "popup", entry }) })));
}

// ---- the picture: pan, zoom and clicks on objects ---------------------------------------
const view = { x: 0, y: 0, scale: 1 };
const readable = 0.6; // at a smaller scale the picture's texts cannot be read: a found object is shown at 100 %

// Texts too small to read are not drawn: on a model of 10,000 routers they
// were two thirds of the time the browser took to lay the picture out.
// Node names are the exception (sizeNames).
function applyView() {
  $("picture").style.transform = `translate(${view.x}px, ${view.y}px) scale(${view.scale})`;
  $("picture").classList.toggle("far", view.scale < readable);
  clearTimeout(names.pending); // names are placed once the view holds still: on a large model it takes a while
  names.pending = setTimeout(sizeNames, 120);
}

// A node's name is drawn at least leastNamePx high on the screen: where the
// picture is shown smaller than drawn, the name is larger in the picture,
// and a name that would then cover another name or a node is left out; it
// shows while the pointer is on its node (style.css). Names of marked and
// selected nodes are placed first.
const nameUnits = 11, leastNamePx = 10; // as the picture draws names; the least readable height
const names = { size: 0, pending: 0, items: null }; // pending: a timer; items: the picture's names, read once

function nameItems() {
  if (names.items) return names.items;
  const first = (g) => (g.classList.contains("selected") || g.hasAttribute("data-icon") ? 0 : 1);
  names.items = [...$("picture").querySelectorAll("g.node")].flatMap((g) => {
    const t = g.querySelector(":scope > text");
    return t ? [{ t, x: Number(t.getAttribute("x")), y: Number(t.getAttribute("y")), length: t.textContent.length,
                  first: first(g), crowded: false }] : [];
  }).sort((a, b) => a.first - b.first);
  return names.items;
}

function sizeNames() {
  clearTimeout(names.pending);
  names.pending = 0;
  const size = Math.max(nameUnits, Math.ceil((leastNamePx / view.scale) * 10) / 10);
  if (size === names.size) return;
  names.size = size;
  $("picture").style.setProperty("--name-size", `${size}px`);
  const items = nameItems();
  const spread = size > nameUnits; // at the drawn size the layout keeps names apart
  const taken = new BoxGrid(Math.max(64, size * 2));
  // A node's symbol lies 29 units above its name's baseline (model_picture.cpp).
  if (spread) for (const n of items) taken.add({ left: n.x - 18, top: n.y - 47, right: n.x + 18, bottom: n.y - 11, owner: n });
  for (const n of items) {
    const half = (n.length * size * 0.6) / 2;
    const box = { left: n.x - half, top: n.y - size * 0.8, right: n.x + half, bottom: n.y + size * 0.25, owner: n };
    const crowded = spread && taken.covers(box);
    if (crowded !== n.crowded) n.t.classList.toggle("crowded", (n.crowded = crowded));
    if (spread && !crowded) taken.add(box);
  }
}

// Boxes of the picture filed in a grid, so that asking whether one is
// covered costs as much on a model of 10,000 nodes as on one of ten. Each
// box names its owner: a name's own node does not cover it.
class BoxGrid {
  constructor(cell) { this.cell = cell; this.cells = new Map(); }
  // Whether visit holds for one of the cells box lies in (numbered: the
  // picture lies within a million units of its origin).
  someCell(box, visit) {
    const c = this.cell, right = Math.floor(box.right / c), bottom = Math.floor(box.bottom / c);
    for (let x = Math.floor(box.left / c); x <= right; ++x)
      for (let y = Math.floor(box.top / c); y <= bottom; ++y) if (visit(x * 1048576 + y)) return true;
    return false;
  }
  add(box) {
    this.someCell(box, (key) => {
      const boxes = this.cells.get(key);
      if (boxes) boxes.push(box); else this.cells.set(key, [box]);
    });
  }
  covers(box) {
    return this.someCell(box, (key) => (this.cells.get(key) || []).some((o) => o.owner !== box.owner &&
      o.left < box.right && box.left < o.right && o.top < box.bottom && box.top < o.bottom));
  }
}

function pictureSize() {
  const svg = $("picture").firstElementChild;
  return svg ? { width: svg.width.baseVal.value, height: svg.height.baseVal.value } : null;
}

function overflows() {
  const size = pictureSize(), canvas = $("canvas");
  return size && (size.width * view.scale > canvas.clientWidth || size.height * view.scale > canvas.clientHeight);
}

// The whole picture in the view and centred in it, never larger than drawn.
function fit() {
  const size = pictureSize(), canvas = $("canvas");
  if (!size) return;
  view.scale = Math.min(1, canvas.clientWidth / size.width, canvas.clientHeight / size.height);
  view.x = (canvas.clientWidth - size.width * view.scale) / 2;
  view.y = (canvas.clientHeight - size.height * view.scale) / 2;
  applyView();
}

// Each time a plug-in zooms to an object (Find Node), the object is brought
// into the view, at a scale where its name can be read, unless it is in
// full view already. A page that opens finds the count where it is.
function followZoom(zoom) {
  const first = seen.zooms === null;
  if (!zoom || zoom.count === seen.zooms) return;
  seen.zooms = zoom.count;
  if (first || !zoom.object) return;
  const target = $("picture").querySelector(`[data-object="${CSS.escape(zoom.object)}"]`);
  const part = !target && shapeParts("paths", "links").find((p) => p.object === zoom.object);
  if (target || part) showInView(target ? target.getBoundingClientRect() : partRect(part, pictureOrigin()));
}

function showInView(r) {
  const canvas = $("canvas").getBoundingClientRect();
  const scale = view.scale < readable ? 1 : view.scale;
  const cx = (r.left + r.width / 2 - canvas.left - view.x) / view.scale;
  const cy = (r.top + r.height / 2 - canvas.top - view.y) / view.scale;
  const hw = (r.width / 2 / view.scale) * scale, hh = (r.height / 2 / view.scale) * scale;
  const x = view.x + cx * scale, y = view.y + cy * scale; // its centre on the canvas at the new scale
  const inside = x - hw >= 0 && x + hw <= canvas.width && y - hh >= 0 && y + hh <= canvas.height;
  if (scale === view.scale && inside) return;
  Object.assign(view, { scale, x: canvas.width / 2 - cx * scale, y: canvas.height / 2 - cy * scale });
  applyView();
}

function objectAt(target) {
  const part = target.closest && target.closest("[data-object]");
  return part ? part.dataset.object : null;
}

// A path's label shows while the pointer is on the path or on the label;
// those of the selected paths the picture shows anyway. The others come as
// their path's data (model_picture.hpp) and are drawn the first time the
// pointer comes to their path: on a model of 10,000 routers, 10,000 hidden
// labels were a third of what the browser parsed and laid out.
function showLabel(target, shown) {
  const part = target.closest && target.closest("#picture g.path, #picture g.path-label");
  if (!part) return;
  const label = $("picture").querySelector(`g.path-label[data-object="${CSS.escape(part.dataset.object)}"]`) ||
    (shown && drawnLabel(part));
  if (label) label.classList.toggle("hovered", shown);
}

const svgNamespace = "http://www.w3.org/2000/svg";

function svgElement(tag, attributes) {
  const e = document.createElementNS(svgNamespace, tag);
  for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
  return e;
}

// The label as the picture draws a shown one (model_picture.cpp), over the
// rest of the picture, hidden until hovered.
function drawnLabel(path) {
  if (!path.dataset.labelAt) return null;
  const [x, y, ax, ay] = path.dataset.labelAt.split(" ").map(Number);
  const color = path.querySelector("polyline:not(.highlight):not(.reach)").getAttribute("stroke");
  const label = svgElement("g", { class: "path-label", visibility: "hidden", "data-object": path.dataset.object });
  if (ax !== undefined)
    label.append(svgElement("line", { x1: ax, y1: ay, x2: x, y2: y, stroke: color, "stroke-width": 1 }));
  const text = svgElement("text", { x, y: (y + 9 * 0.35).toFixed(1), "text-anchor": "middle", "font-size": 9,
    fill: color, stroke: "#FFFFFF", "stroke-width": 3, "paint-order": "stroke" });
  text.textContent = path.dataset.label;
  label.append(text);
  const svg = path.ownerSVGElement;
  svg.insertBefore(label, svg.querySelector(":scope > g.legend"));
  return label;
}

// Hover texts come as data (data-tip): the part of the picture under the
// pointer gets its title when the pointer first comes to it, and the
// browser shows it as it shows any title.
function giveTitle(target) {
  const tipped = target.closest && target.closest("#picture [data-tip]");
  if (!tipped || tipped.querySelector(":scope > title")) return;
  const title = svgElement("title", {});
  title.textContent = tipped.dataset.tip;
  tipped.prepend(title);
}

// ---- the picture's shapes: links, paths and badges drawn as one ----------------------
// The page's picture draws the links, the paths not selected and the
// badges as one shape per style, whose metadata names the object of each
// of its subpaths (model_picture.hpp): on a model of 10,000 routers an
// element for each was most of what the browser parsed and laid out. The
// shapes take no pointer (style.css): the page finds the part under the
// pointer itself and puts an element of its own for it over its shape,
// drawn as the shape draws it (a badge in its node), so that its hover
// text, its label and clicks on it work as on any object of the picture.
const shapes = { parts: {}, grid: null, proxy: null, part: null };
const reachPx = 4; // how far from its line the pointer finds a link or path

function forgetShapes() {
  Object.assign(shapes, { parts: {}, grid: null, proxy: null, part: null });
}

// Each part of the shapes of the kinds asked for ("links", "paths",
// "badges"; all by default) with its line (a badge: its centre), each kind
// read once a picture: windows placed after a display ask for the paths
// alone.
const shapeKinds = ["links", "paths", "badges"];
function shapeParts(...kinds) {
  return (kinds.length ? kinds : shapeKinds).flatMap((kind) => (shapes.parts[kind] ||= partsOf(kind)));
}

function partsOf(kind) {
  const parts = [];
  for (const shape of $("picture").querySelectorAll(`path.${kind}`)) {
    const objects = JSON.parse(shape.querySelector(":scope > metadata").textContent);
    const path = shape.classList.contains("paths"), badge = shape.classList.contains("badges");
    const width = Number(shape.getAttribute("stroke-width"));
    const letter = shape.dataset.letter;
    shape.getAttribute("d").split("M").slice(1).forEach((line, i) => {
      const part = Object.assign(objects[i], { shape, path, badge, width });
      if (badge) {
        // "x,y ar,r ...": a circle from its left end
        const [at, arc] = line.split(" ", 2), [x, y] = at.split(",").map(Number), r = parseFloat(arc.slice(1));
        Object.assign(part, { points: [[x + r, y]], r, letter });
      } else {
        part.points = line.trim().split(" L").map((p) => p.split(",").map(Number));
      }
      parts.push(part);
    });
  }
  return parts;
}

// The steps of the shapes' lines filed by where they lie.
function shapeGrid() {
  if (shapes.grid) return shapes.grid;
  shapes.grid = new BoxGrid(64);
  for (const part of shapeParts()) {
    if (part.badge) {
      const [x, y] = part.points[0];
      shapes.grid.add({ left: x - part.r, top: y - part.r, right: x + part.r, bottom: y + part.r, owner: part,
                        ax: x, ay: y, bx: x, by: y });
    }
    for (let i = 1; i < part.points.length; ++i) {
      const [ax, ay] = part.points[i - 1], [bx, by] = part.points[i];
      shapes.grid.add({ left: Math.min(ax, bx), top: Math.min(ay, by), right: Math.max(ax, bx),
                        bottom: Math.max(ay, by), owner: part, ax, ay, bx, by });
    }
  }
  return shapes.grid;
}

// A point of the screen in the picture's units, and back.
function pictureOrigin() {
  const canvas = $("canvas").getBoundingClientRect(), box = $("picture").firstElementChild.viewBox.baseVal;
  return { x: canvas.left + view.x - box.x * view.scale, y: canvas.top + view.y - box.y * view.scale };
}

// The part of the shapes under a point of the screen: a badge under it,
// else the nearest path or link whose line passes within reach, a path
// before a link (badges are drawn over nodes, paths over links); only a
// badge when over a node.
function shapePartAt(clientX, clientY, badgesOnly) {
  if (!$("picture").querySelector("path.links, path.paths, path.badges")) return null;
  const origin = pictureOrigin();
  const x = (clientX - origin.x) / view.scale, y = (clientY - origin.y) / view.scale, reach = reachPx / view.scale;
  let best = null, bestRank = Infinity;
  const near = { left: x - reach - 8, top: y - reach - 8, right: x + reach + 8, bottom: y + reach + 8 };
  shapeGrid().someCell(near, (key) => {
    for (const step of shapeGrid().cells.get(key) || []) {
      const part = step.owner, d = distanceToStep(x, y, step);
      const rank = (part.badge ? -1e9 : part.path ? 0 : 1e9) + d;
      const within = part.badge ? d <= part.r : !badgesOnly && d <= part.width / 2 + reach;
      if (within && rank < bestRank) [best, bestRank] = [part, rank];
    }
    return false;
  });
  return best;
}

function distanceToStep(x, y, { ax, ay, bx, by }) {
  const dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
  const t = length2 ? Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / length2)) : 0;
  return Math.hypot(x - ax - t * dx, y - ay - t * dy);
}

// A part of the shapes on the screen, as getBoundingClientRect gives an
// element's, the picture's origin on the screen given.
function partRect(part, origin) {
  let [left, top] = part.points[0], [right, bottom] = part.points[0];
  for (const [x, y] of part.points) {
    left = Math.min(left, x), right = Math.max(right, x), top = Math.min(top, y), bottom = Math.max(bottom, y);
  }
  const s = view.scale;
  return { left: origin.x + left * s, top: origin.y + top * s, right: origin.x + right * s,
           bottom: origin.y + bottom * s, width: (right - left) * s, height: (bottom - top) * s };
}

// The element of an object of the shapes, as the picture draws a path or
// link alone, with a clear stroke round it as far as the pointer finds it.
function partElement(part) {
  const points = part.points.map((p) => p.join(",")).join(" ");
  const line = svgElement("polyline", { points });
  for (const name of ["fill", "stroke", "stroke-width", "stroke-linejoin", "opacity", "stroke-dasharray"])
    if (part.shape.hasAttribute(name)) line.setAttribute(name, part.shape.getAttribute(name));
  const reach = svgElement("polyline", { class: "reach", points, fill: "none", stroke: "transparent",
    "stroke-width": part.width + (2 * reachPx) / view.scale, "stroke-linejoin": "round", "stroke-linecap": "round" });
  const g = svgElement("g", { class: part.path ? "path" : "link", "data-object": part.object, "data-tip": part.tip });
  if (part.label) Object.assign(g.dataset, { label: part.label, labelAt: part["label-at"] });
  g.append(line, reach);
  return g;
}

// A badge as the picture draws one alone, in its node.
function badgeElement(part) {
  const [x, y] = part.points[0];
  const g = svgElement("g", { class: "badge", "data-tip": part.tip });
  g.append(svgElement("circle", { cx: x, cy: y, r: part.r, fill: part.shape.getAttribute("fill"),
    stroke: "#FFFFFF", "stroke-width": 1.5 }));
  const letter = svgElement("text", { x, y: y + part.r * 0.39, "text-anchor": "middle", "font-size": part.r * 1.1,
    "font-weight": "bold", fill: "#FFFFFF" });
  letter.textContent = part.letter;
  g.append(letter);
  return g;
}

// The part of the shapes under the pointer gets its element; the one it
// left loses it. On that element, or on the label of the path hovered,
// nothing changes; over a node or nothing, only a badge or the shapes'
// parts are looked for.
function followPointer(e) {
  const on = e.target.closest && e.target.closest("#picture [data-object]"), proxy = shapes.proxy;
  if (proxy && (proxy.contains(e.target) ||
                (on && on.matches("g.path-label") && on.dataset.object === shapes.part.object))) return;
  const part = !on || on.matches("g.node") ? shapePartAt(e.clientX, e.clientY, Boolean(on)) : null;
  if (proxy && part === shapes.part) return;
  if (proxy) {
    showLabel(proxy, false);
    proxy.remove();
  }
  Object.assign(shapes, { proxy: null, part: null });
  if (!part) return;
  const element = part.badge ? badgeElement(part) : partElement(part);
  if (part.badge) $("picture").querySelector(`g.node[data-object="${CSS.escape(part.object)}"]`).append(element);
  else part.shape.after(element);
  Object.assign(shapes, { proxy: element, part });
  giveTitle(element);
  showLabel(element, true);
}

function setUpCanvas() {
  const canvas = $("canvas");
  let drag = null;
  canvas.addEventListener("mouseover", (e) => {
    giveTitle(e.target);
    showLabel(e.target, true);
  });
  canvas.addEventListener("mouseout", (e) => showLabel(e.target, false));
  canvas.addEventListener("mousemove", (e) => {
    if (!drag || !drag.moved) followPointer(e);
  });
  canvas.addEventListener("mousedown", (e) => {
    if (!$("popup").hidden) act({ act: "dismiss" });
    if (e.button !== 0) return;
    drag = { x: e.clientX, y: e.clientY, vx: view.x, vy: view.y, moved: false };
  });
  addEventListener("mousemove", (e) => {
    if (!drag) return;
    drag.moved ||= Math.abs(e.clientX - drag.x) + Math.abs(e.clientY - drag.y) > 4;
    if (!drag.moved) return;
    canvas.classList.add("panning");
    view.x = drag.vx + e.clientX - drag.x;
    view.y = drag.vy + e.clientY - drag.y;
    applyView();
  });
  addEventListener("mouseup", (e) => {
    if (!drag) return;
    const clicked = !drag.moved;
    drag = null;
    canvas.classList.remove("panning");
    const object = clicked && objectAt(e.target);
    if (object) act({ act: "click", object, button: "left" });
  });
  canvas.addEventListener("contextmenu", (e) => {
    const object = objectAt(e.target);
    if (!object) return;
    e.preventDefault();
    popupAt = { x: e.clientX, y: e.clientY };
    act({ act: "click", object, button: "right" });
  });
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const factor = Math.exp(-e.deltaY * 0.0015);
    const r = canvas.getBoundingClientRect();
    const px = e.clientX - r.left, py = e.clientY - r.top;
    view.x = px - (px - view.x) * factor;
    view.y = py - (py - view.y) * factor;
    view.scale *= factor;
    applyView();
  }, { passive: false });
  $("fit").onclick = fit;
  $("reload").onclick = () => location.reload();
  addEventListener("resize", () => placeWindows([], false));
  $("save").onclick = () => act({ act: "save" });
  $("cancel-run").onclick = () => act({ act: "stop" });
  addEventListener("keydown", (e) => {
    if (e.key === "Escape" && !$("popup").hidden) act({ act: "dismiss" });
  });
}

setUpCanvas();
refresh();
// A poll waits for the one before it: on a large model a state can take
// longer than the period to arrive and draw, and polls piling up would
// each bring it again.
let polling = false;
setInterval(() => {
  if (document.visibilityState !== "visible" || polling) return;
  polling = true;
  refresh().finally(() => { polling = false; });
}, 1000);
