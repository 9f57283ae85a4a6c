// The pond's graph page. The program calls render(payload), update(payload), highlight(text), fit()
// and relayout();
// the page posts {kind: "ready"} once these can be called, {kind: "rendered"} after every render,
// and {kind, id} for a click on a node, through the web channel object "pond".
// Labels reach the drawing only as cytoscape data and the empty text only as textContent: nothing
// from a document is ever parsed as markup.
"use strict";

var pond = null;
var cy = null;
var findText = "";
// Whether the user has zoomed or moved the drawing since it was last fitted to the canvas. Until
// then the drawing follows the canvas's size as the window grows or shrinks.
var userMoved = false;

function post(message) {
  if (pond)
    pond.post(message);
}

// Spread for reading: components packed side by side over the canvas's shape, neighbours far
// enough apart that their labels do not overlap at the zoom that fits the whole graph.
function layoutOptions(randomize) {
  var hasFcose = typeof cytoscapeFcose !== "undefined";
  var options = {
    name: hasFcose ? "fcose" : "cose",
    animate: false,
    randomize: randomize,
    fit: true,
    padding: 30,
    nodeRepulsion: function () { return 20000; },
    idealEdgeLength: function () { return 110; },
  };
  if (hasFcose) {
    options.quality = "default";
    options.nodeSeparation = 90;
    options.gravity = 0.15;
    options.gravityRange = 2.5;
    options.packComponents = true;
    options.numIter = 2500;
  }
  return options;
}

// Fits the drawing to the canvas as it is now (the view may have been resized while hidden).
function fitAll() {
  if (!cy)
    return;
  cy.resize();
  cy.fit(undefined, 30);
  userMoved = false;
}

function makeGraph() {
  if (typeof cytoscapeFcose !== "undefined" && !makeGraph.registered) {
    try { cytoscape.use(cytoscapeFcose); } catch (e) { /* already registered */ }
    makeGraph.registered = true;
  }
  cy = cytoscape({
    container: document.getElementById("graph"),
    elements: [],
    minZoom: 0.1,
    maxZoom: 4,
    wheelSensitivity: 0.3,
    boxSelectionEnabled: false,
    style: [
      { selector: "node", style: {
          "background-color": "data(color)",
          "border-color": "#0a2a40", "border-width": 2,
          "label": "data(label)",
          "font-family": "Fredoka, Nunito, DejaVu Sans, sans-serif",
          // Heavier things get larger names, so that with the whole graph in view the names of
          // its hubs stay readable while the small ones wait for a closer look.
          "font-size": "mapData(weight, 1, 30, 11, 34)", "font-weight": 500, "color": "#0a2a40",
          "z-index": "mapData(weight, 1, 30, 1, 30)",
          "text-valign": "bottom", "text-margin-y": 4,
          "text-wrap": "ellipsis", "text-max-width": "mapData(weight, 1, 30, 140, 320)",
          "text-outline-color": "#eefbff", "text-outline-width": 2, "min-zoomed-font-size": 9,
          "width": "mapData(weight, 1, 30, 18, 52)", "height": "mapData(weight, 1, 30, 18, 52)" } },
      // The names of things seen once or twice and of documents show from a zoom of 1.1, not in
      // a whole graph fitted to a large window, where hundreds of them overlap.
      { selector: "node[weight <= 2]", style: { "font-size": 8 } },
      { selector: "node[kind = 'document']", style: {
          "shape": "round-rectangle", "width": 22, "height": 16, "font-size": 8 } },
      { selector: "edge", style: {
          "width": "mapData(weight, 1, 10, 1, 5)", "line-color": "#0e5e8b", "opacity": 0.45,
          "curve-style": "bezier" } },
      { selector: "edge[stated = 1]", style: {
          "label": "data(label)", "font-size": 9, "color": "#0e5e8b",
          "text-rotation": "autorotate", "text-outline-color": "#eefbff", "text-outline-width": 2,
          "target-arrow-shape": "triangle", "target-arrow-color": "#0e5e8b", "opacity": 0.7 } },
      { selector: "edge[kind = 'document']", style: { "line-style": "dotted", "line-color": "#ffd23f", "opacity": 0.8 } },
      { selector: ".faded", style: { "opacity": 0.15 } },
      { selector: "node.hit", style: { "border-color": "#0d76ac", "border-width": 5, "z-index": 40 } },
    ],
  });
  cy.on("scrollzoom pinchzoom dragpan", function () { userMoved = true; });
  cy.on("tap", "node", function (event) {
    var node = event.target;
    post({ kind: String(node.data("kind")), id: Number(node.data("ref")) });
  });
  restWhenIdle(cy);
}

// cytoscape draws from a loop that asks the display for every frame, whether or not there is
// anything to draw; at rest that alone keeps the engine making sixty frames a second. After two
// seconds of frames with nothing to draw the loop waits, until a redraw is asked for or the
// pointer, a key or a resize comes.
var idleFramesBeforeRest = 120;
function restWhenIdle(graph) {
  var renderer = graph.renderer && graph.renderer();
  if (!renderer || typeof window.requestAnimationFrame !== "function" || restWhenIdle.installed)
    return;
  restWhenIdle.installed = true;
  var askFrame = window.requestAnimationFrame.bind(window);
  var resting = [];
  var idleFrames = 0;
  var wake = function () {
    idleFrames = 0;
    var waiting = resting;
    resting = [];
    waiting.forEach(function (callback) { askFrame(callback); });
  };
  var watch = function (r) {
    var requested = r.requestedFrame;
    Object.defineProperty(r, "requestedFrame", {
      configurable: true,
      get: function () { return requested; },
      set: function (value) {
        requested = value;
        if (value)
          wake();
      },
    });
    restWhenIdle.drawing = r;
  };
  watch(renderer);
  window.requestAnimationFrame = function (callback) {
    var r = cy && cy.renderer && cy.renderer();
    if (r && r !== restWhenIdle.drawing)
      watch(r);
    if (r && r.requestedFrame)
      idleFrames = 0;
    else
      idleFrames++;
    if (idleFrames < idleFramesBeforeRest)
      return askFrame(callback);
    resting.push(callback);
    return 0;
  };
  ["pointerdown", "pointermove", "wheel", "keydown", "touchstart"].forEach(function (type) {
    window.addEventListener(type, wake, { capture: true, passive: true });
  });
  window.addEventListener("resize", wake);
}

function showEmpty(text) {
  var empty = document.getElementById("empty");
  if (typeof text === "string" && text.length > 0) {
    empty.textContent = text;
    empty.hidden = false;
  } else {
    empty.textContent = "";
    empty.hidden = true;
  }
}

function elementsOf(payload) {
  var elements = [];
  var nodes = Array.isArray(payload.nodes) ? payload.nodes : [];
  var edges = Array.isArray(payload.edges) ? payload.edges : [];
  var known = {};
  nodes.forEach(function (node) {
    var id = String(node.id);
    known[id] = true;
    elements.push({ group: "nodes", data: {
      id: id, label: String(node.label), kind: String(node.kind), ref: Number(node.ref),
      type: String(node.type), weight: Number(node.weight) || 1, color: String(node.color) } });
  });
  edges.forEach(function (edge, index) {
    var source = String(edge.source), target = String(edge.target);
    if (!known[source] || !known[target])
      return;
    var data = { id: "x" + index, source: source, target: target, weight: Number(edge.weight) || 1,
                 stated: Number(edge.stated) || 0, kind: String(edge.kind) };
    if (typeof edge.label === "string")
      data.label = edge.label;
    elements.push({ group: "edges", data: data });
  });
  return elements;
}

function applyHighlight() {
  if (!cy)
    return;
  cy.elements().removeClass("faded hit");
  var needle = findText.trim().toLowerCase();
  if (needle.length === 0)
    return;
  var hits = cy.nodes().filter(function (node) {
    return String(node.data("label")).toLowerCase().indexOf(needle) !== -1;
  });
  cy.elements().addClass("faded");
  hits.removeClass("faded").addClass("hit");
  hits.connectedEdges().removeClass("faded");
}

// ---- the interface the program calls ---------------------------------------------------------

function render(payload) {
  try {
    if (!cy)
      makeGraph();
    payload = payload || {};
    cy.elements().remove();
    cy.add(elementsOf(payload));
    showEmpty(payload.emptyText);
    if (cy.nodes().length > 0) {
      cy.resize();
      cy.layout(layoutOptions(true)).run();
      userMoved = false;
    }
    applyHighlight();
  } finally {
    post({ kind: "rendered", nodes: cy ? cy.nodes().length : 0 });
  }
}

// What mapping added since the last drawing: nodes already drawn keep their places, new ones
// start beside a drawn neighbour and only they are laid out, so the picture does not jump while
// the user looks at it. Gone nodes leave.
function update(payload) {
  try {
    if (!cy || cy.nodes().length === 0) {
      render(payload);
      return;
    }
    payload = payload || {};
    var elements = elementsOf(payload);
    var wanted = {};
    elements.forEach(function (element) { if (element.group === "nodes") wanted[element.data.id] = element; });
    cy.batch(function () {
      cy.nodes().forEach(function (node) {
        var fresh = wanted[node.id()];
        if (!fresh)
          node.remove();
        else
          node.data(fresh.data);
      });
      cy.edges().remove();
    });
    var added = [];
    elements.forEach(function (element) {
      if (element.group === "nodes" && cy.getElementById(element.data.id).empty())
        added.push(element);
    });
    var extent = cy.nodes().boundingBox();
    var addedNodes = cy.add(added);
    cy.add(elements.filter(function (element) { return element.group === "edges"; }));
    addedNodes.forEach(function (node) {
      var placed = node.neighborhood("node").filter(function (other) { return !addedNodes.contains(other); });
      var at = placed.length > 0 ? placed[0].position()
                                 : { x: extent.x1 + Math.random() * Math.max(extent.w, 1),
                                     y: extent.y1 + Math.random() * Math.max(extent.h, 1) };
      node.position({ x: at.x + (Math.random() - 0.5) * 80, y: at.y + (Math.random() - 0.5) * 80 });
    });
    if (addedNodes.length > 0) {
      var options = layoutOptions(false);
      options.fit = false;
      if (options.name === "fcose") {
        options.fixedNodeConstraint = cy.nodes().not(addedNodes).map(function (node) {
          return { nodeId: node.id(), position: { x: node.position("x"), y: node.position("y") } };
        });
      }
      cy.layout(options).run();
    }
    showEmpty(payload.emptyText);
    applyHighlight();
  } finally {
    post({ kind: "rendered", nodes: cy ? cy.nodes().length : 0 });
  }
}

function highlight(text) {
  findText = typeof text === "string" ? text : "";
  applyHighlight();
}

function fit() {
  fitAll();
}

function relayout() {
  if (cy && cy.nodes().length > 0) {
    cy.layout(layoutOptions(true)).run();
    userMoved = false;
  }
}

// A hidden view may be told a size of nothing: fitting into that would shrink the drawing to a dot.
window.addEventListener("resize", function () {
  if (cy && !userMoved && cy.nodes().length > 0 && window.innerWidth > 0 && window.innerHeight > 0)
    fitAll();
});

// ---- no drops: a dropped file must not replace the page ---------------------------------------

["dragenter", "dragover"].forEach(function (name) {
  document.addEventListener(name, function (event) {
    event.preventDefault();
    if (event.dataTransfer)
      event.dataTransfer.dropEffect = "none";
  });
});
document.addEventListener("drop", function (event) { event.preventDefault(); });

// ---- start -------------------------------------------------------------------------------------

document.addEventListener("DOMContentLoaded", function () {
  makeGraph();
  new QWebChannel(qt.webChannelTransport, function (channel) {
    pond = channel.objects.pond;
    post({ kind: "ready" });
  });
});
