// The graph page's drawing, headless in Node with the page's own cytoscape: a render lays the graph
// out; an update with more things keeps every node already drawn where it was, adds the new ones
// and drops the gone ones; each call posts "rendered".
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");

const modules = path.join(__dirname, "../../Resources/node_modules");
let cytoscape, fcose;
try {
  cytoscape = require(path.join(modules, "cytoscape"));
  fcose = require(path.join(modules, "cytoscape-fcose"));
} catch (error) {
  process.exit(77); // the page's libraries are not installed (run scripts/install-deps)
}

// What the page script finds in a web view: a document, the libraries and the web channel's object.
const posted = [];
console.warn = () => {}; // cytoscape's advice on the page's wheel sensitivity
const sandbox = {
  document: { getElementById: () => ({ textContent: "", hidden: true }), addEventListener: () => {} },
  window: { addEventListener: () => {} },
  cytoscape: Object.assign((options) => cytoscape(Object.assign({}, options, { container: undefined, headless: true })),
                           { use: cytoscape.use }),
  cytoscapeFcose: fcose,
  console: { log() {}, warn() {}, error: console.error },
  posted,
};
const script = fs.readFileSync(path.join(__dirname, "../../Resources/graph/graph.js"), "utf8");
const page = new Function(...Object.keys(sandbox),
  script + "\npond = { post: function (m) { posted.push(m); } };\nreturn { render, update, graph: function () { return cy; } };")(
  ...Object.values(sandbox));

const nodes = (n) => Array.from({ length: n }, (_, i) => ({
  id: "e" + i, label: "Thing " + i, kind: "entity", ref: i, type: "Person", weight: 1 + (i % 5), color: "#ffd23f" }));
const chain = (n) => Array.from({ length: n - 1 }, (_, i) => ({ source: "e" + i, target: "e" + (i + 1), kind: "entity" }));

page.render({ nodes: nodes(30), edges: chain(30) });
const drawn = {};
page.graph().nodes().forEach((node) => { drawn[node.id()] = Object.assign({}, node.position()); });

page.update({ nodes: nodes(40), edges: chain(40) });
assert.strictEqual(page.graph().nodes().length, 40);
assert.strictEqual(page.graph().edges().length, 39);
for (const [id, at] of Object.entries(drawn)) {
  const now = page.graph().getElementById(id).position();
  assert.ok(Math.hypot(now.x - at.x, now.y - at.y) < 0.5, id + " moved from " + JSON.stringify(at) + " to " + JSON.stringify(now));
}

page.update({ nodes: nodes(10), edges: chain(10) });
assert.strictEqual(page.graph().nodes().length, 10);
assert.deepStrictEqual(posted.map((message) => message.kind), ["rendered", "rendered", "rendered"]);
assert.strictEqual(posted[2].nodes, 10);
