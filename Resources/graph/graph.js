// The pond's graph page. The program calls render(payload), highlight(text), fit() and relayout();
// the page posts {kind: "ready"} once these can be called, {kind: "rendered"} after every render,
// and {kind, id} for a click on a node, through the web channel object "pond".
// Labels reach the drawing only as cytoscape data and the empty text only as textContent: nothing
// from a document is ever parsed as markup.
"use strict";

var pond = null;
var cy = null;
var findText = "";

function post(message) {
  if (pond)
    pond.post(message);
}

function layoutOptions(randomize) {
  var hasFcose = typeof cytoscapeFcose !== "undefined";
  return {
    name: hasFcose ? "fcose" : "cose",
    animate: false,
    randomize: randomize,
    fit: true,
    padding: 30,
    nodeRepulsion: function () { return 6500; },
    idealEdgeLength: function () { return 90; },
  };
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
          "font-size": 11, "font-weight": 500, "color": "#0a2a40",
          "text-valign": "bottom", "text-margin-y": 4,
          "text-wrap": "ellipsis", "text-max-width": "140px",
          "text-outline-color": "#eefbff", "text-outline-width": 2,
          "width": "mapData(weight, 1, 30, 18, 52)", "height": "mapData(weight, 1, 30, 18, 52)" } },
      { selector: "node[kind = 'document']", style: {
          "shape": "round-rectangle", "width": 22, "height": 16, "font-size": 10 } },
      { selector: "edge", style: {
          "width": "mapData(weight, 1, 10, 1, 5)", "line-color": "#0e5e8b", "opacity": 0.45,
          "curve-style": "bezier" } },
      { selector: "edge[stated = 1]", style: {
          "label": "data(label)", "font-size": 9, "color": "#0e5e8b",
          "text-rotation": "autorotate", "text-outline-color": "#eefbff", "text-outline-width": 2,
          "target-arrow-shape": "triangle", "target-arrow-color": "#0e5e8b", "opacity": 0.7 } },
      { selector: "edge[kind = 'document']", style: { "line-style": "dotted", "line-color": "#ffd23f", "opacity": 0.8 } },
      { selector: ".faded", style: { "opacity": 0.15 } },
      { selector: "node.hit", style: { "border-color": "#0d76ac", "border-width": 5, "z-index": 10 } },
    ],
  });
  cy.on("tap", "node", function (event) {
    var node = event.target;
    post({ kind: String(node.data("kind")), id: Number(node.data("ref")) });
  });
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
    if (cy.nodes().length > 0)
      cy.layout(layoutOptions(true)).run();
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
  if (cy)
    cy.fit(undefined, 30);
}

function relayout() {
  if (cy && cy.nodes().length > 0)
    cy.layout(layoutOptions(true)).run();
}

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
