// The playground's worker: the WebAssembly modules run here, away from the
// page, so that a long line (a huge paste) never stops the page answering.
// It takes one request at a time, in the order they come, and answers each:
//   {id, op: 'start', layout}          -> {id, report, chart, keys, failure}
//   {id, op: 'run', line, live}        -> {id, report}
//   {id, op: 'pass', ms}               -> {id, report}
//   {id, op: 'ways', characters}       -> {id, report, ways}
//   {id, op: 'end'}                    -> {id, report}
// plus, for each answer, `busyMs`: how long the modules took over it.
'use strict';
importScripts('kbdsim.js');

// Each layout module's factory and compiled code, fetched once.
const modules = {};

async function moduleFor(name) {
  if (!modules[name]) {
    modules[name] = (async () => {
      const code = WebAssembly.compileStreaming(fetch(`kbdsim-${name}.wasm`));
      importScripts(`kbdsim-${name}.js`);
      // Every module's script defines the same factory: take it at once.
      const factory = self.createKbdsim;
      return {factory, code: await code};
    })();
  }
  return modules[name];
}

let session = null;

async function start(layout) {
  const name = Kbdsim.MODULE_OF_LAYOUT[layout];
  session = await Kbdsim.Session.start(await moduleFor(name), layout);
  if (session.failure)
    return {failure: session.failure};
  const chart = session.chart();
  return {report: session.report(), chart, keys: session.keys()};
}

function handle(request) {
  switch (request.op) {
    case 'start':
      return start(request.layout);
    case 'run':
      return {report: session.run(request.line, request.live)};
    case 'pass':
      return {report: session.passTime(request.ms)};
    case 'ways': {
      const ways = session.ways(request.characters);
      return {report: session.report(), ways};
    }
    case 'end':
      return {report: session.end()};
  }
  throw new Error(`no such request: ${request.op}`);
}

// Requests wait their turn: a start fetches and instantiates, and what
// comes after it must find the session made.
let queue = Promise.resolve();
self.onmessage = event => {
  const request = event.data;
  queue = queue.then(async () => {
    const began = performance.now();
    try {
      const answer = await handle(request);
      self.postMessage(Object.assign({id: request.id, busyMs: performance.now() - began}, answer));
    } catch (error) {
      self.postMessage({id: request.id, crashed: String(error && error.stack || error)});
    }
  });
};
