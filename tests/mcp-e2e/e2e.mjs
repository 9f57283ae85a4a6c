// Starts vesk-mcp on a fixture Ponds folder with the official MCP client SDK and its stdio
// transport, then initialises, lists the tools and calls each one.
//
//   node e2e.mjs <vesk-mcp> <vesk-mcp-make-ponds>

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, 'node_modules', '@modelcontextprotocol', 'sdk'))) {
  console.error('The MCP client SDK is not installed; run scripts/install-deps.');
  process.exit(77);
}
const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');

const [host, makePonds] = process.argv.slice(2);
const root = mkdtempSync(join(tmpdir(), 'vesk-mcp-e2e-'));
const dataHome = join(root, 'data');
const ponds = join(dataHome, 'File Veskaroon', 'Ponds');
execFileSync(makePonds, [ponds], { stdio: ['ignore', 'inherit', 'inherit'] });

// Every file of the folder with the hash of its bytes: the host must leave them as they are. A
// pond keeps a write-ahead log; a reader shares the log's index ("-shm") and opens the log
// ("-wal") beside the database when no writer has them open, so those two may appear, the log
// empty: the host never writes a page.
const companion = (name) => name.endsWith('.vesk-shm') || name.endsWith('.vesk-wal');
const snapshot = () => Object.fromEntries(readdirSync(ponds).filter((name) => !companion(name)).sort().map(
  (name) => [name, createHash('sha256').update(readFileSync(join(ponds, name))).digest('hex')]));
const logsWritten = () => readdirSync(ponds).filter((name) => name.endsWith('.vesk-wal') && statSync(join(ponds, name)).size > 0);
const before = snapshot();

// One session: every message the host sends is recorded, and anything on its standard output
// that is not a protocol message makes the transport report an error.
async function session(args, env) {
  const transport = new StdioClientTransport({
    command: host,
    args,
    env: { ...process.env, ...env },
    stderr: 'pipe',
  });
  let stderr = '';
  transport.stderr.on('data', (chunk) => { stderr += chunk; });
  const received = [];
  const errors = [];
  const start = transport.start.bind(transport);
  transport.start = async () => {
    const deliver = transport.onmessage;
    transport.onmessage = (message, extra) => { received.push(message); deliver(message, extra); };
    return start();
  };
  const client = new Client({ name: 'vesk-mcp-e2e', version: '1.0.0' });
  client.onerror = (error) => { errors.push(error); };
  await client.connect(transport);
  return { client, received, errors, stderr: () => stderr };
}

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
};

try {
  // The host finds the folder it is given; XDG_DATA_HOME points elsewhere to prove it.
  const { client, received, errors, stderr } = await session(['--ponds', ponds], {
    XDG_DATA_HOME: join(root, 'elsewhere'),
  });

  // The client asks for its newest revision; the host settles on its own newest.
  const handshake = received.find((message) => message.result?.protocolVersion);
  assert.equal(handshake.result.protocolVersion, '2025-06-18');
  assert.deepEqual(client.getServerVersion(), { name: 'file-veskaroon', title: 'File Veskaroon Ponds', version: '0.1.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  assert.match(client.getInstructions(), /^Search and read the user's File Veskaroon ponds/);
  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), ['list_ponds', 'search_pond', 'find_entities', 'entity_details', 'timeline']);
  for (const tool of tools) assert.equal(tool.annotations.readOnlyHint, true);
  assert.deepEqual(tools[1].inputSchema.required, ['pond', 'query']);

  const call = async (name, args = {}) => client.callTool({ name, arguments: args });

  // The locked pond is in the policy but never served.
  const listed = await call('list_ponds');
  assert.equal(listed.isError, false);
  assert.equal(text(listed),
    '- Harbour Research: 2 documents, 4 entities (general)\n' +
    '- Letters: 0 documents, 0 entities (correspondence)');
  const locked = await call('find_entities', { pond: 'Diary' });
  assert.equal(locked.isError, true);
  assert.equal(text(locked), 'No pond called "Diary". Ponds: Harbour Research, Letters.');

  // Full text finds the passage by its words.
  const byWords = await call('search_pond', { pond: 'harbour research', query: 'granite quay', limit: 1 });
  assert.equal(byWords.isError, false);
  assert.equal(text(byWords),
    '[1] Harbour survey, page 2 (/home/user/Documents/Harbour survey.txt)\nThe granite quay was rebuilt by Northern Works.');
  // The host embeds the query with the same model as the pond: a query none of whose words starts
  // a word of the passage (so full text finds nothing) still finds it by its meaning.
  const byMeaning = await call('search_pond', { pond: 'Harbour Research', query: 'reconstructing quays', limit: 3 });
  assert.equal(byMeaning.isError, false);
  assert.match(text(byMeaning), /The granite quay was rebuilt by Northern Works\./);

  const entities = await call('find_entities', { pond: 'Harbour Research', kind: 'Person' });
  assert.equal(text(entities), '- Ada Lovelace (Person, 2 mentions), also A. Lovelace');

  const details = await call('entity_details', { pond: 'Harbour Research', name: 'a. lovelace' });
  assert.equal(details.isError, false);
  assert.match(text(details), /^Ada Lovelace \(Person\), mentioned in 2 passages\.\nAlso written: A\. Lovelace\.\n\nConnections:\n- works_with → Northern Works \(Organization\)\n/);
  assert.match(text(details), /\n- Harbour survey, page 1: Ada Lovelace inspected the harbour wall on 12 March 2024\.\n- Letter to the council: /);

  const timeline = await call('timeline', { pond: 'Harbour Research', from: '2024-04' });
  assert.equal(text(timeline), '- 2024-04-02 (2 April 2024): Letter to the council, with Ada Lovelace, Northern Works');

  const unknown = await call('summarise', { pond: 'Letters' });
  assert.equal(unknown.isError, true);
  assert.equal(text(unknown), 'Unknown tool summarise');

  await client.close();
  assert.deepEqual(errors, []);
  assert.match(stderr(), /serving the ponds in /);

  // Without --ponds the host finds the application's Ponds folder under XDG_DATA_HOME.
  const second = await session([], { XDG_DATA_HOME: dataHome });
  const again = await second.client.callTool({ name: 'list_ponds', arguments: {} });
  assert.match(text(again), /^- Harbour Research: 2 documents/);
  await second.client.close();
  assert.deepEqual(second.errors, []);

  // Lines the SDK never sends, written raw: a batch and ids that are neither strings nor numbers
  // are invalid requests with a null id; the line after them is answered as ever.
  const raw = spawnSync(host, ['--ponds', ponds], {
    input: '[{"jsonrpc":"2.0","id":1,"method":"ping"}]\n' +
      '{"jsonrpc":"2.0","id":{"a":1},"method":"ping"}\n' +
      '{"jsonrpc":"2.0","id":true,"method":"tools/list"}\n' +
      '{"jsonrpc":"2.0","id":2,"method":"ping"}\n',
    encoding: 'utf8',
    timeout: 60000,
  });
  const invalid = '{"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}}';
  assert.deepEqual(raw.stdout.trim().split('\n'), [invalid, invalid, invalid, '{"jsonrpc":"2.0","id":2,"result":{}}']);

  assert.deepEqual(snapshot(), before);
  assert.deepEqual(logsWritten(), []);

  console.log('vesk-mcp answered the MCP client SDK as expected');
} finally {
  rmSync(root, { recursive: true, force: true });
}
