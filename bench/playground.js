#!/usr/bin/env node
// The playground's figures, in headless Chromium on this machine: each
// layout module's size compressed, the time until the page is ready, and the
// time per key event. Prints one table: metric, value, goal, met.
//
//   playground.js --page DIR [--loads N] [--taps N]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const {serve} = require('../tools/playground_server.js');
const playwright = require(path.join(__dirname, '..', 'tests', 'playground', 'node_modules',
                                     'playwright-core'));

const SIZE_GOAL = 300 * 1024;  // bytes, compressed, per layout
const READY_GOAL = 1000;       // ms
const KEY_EVENT_GOAL = 1;      // ms

function parse(argv) {
  const options = {page: '', loads: 5, taps: 300};
  for (let i = 0; i < argv.length; i += 2)
    options[argv[i].replace(/^--/, '')] = argv[i + 1];
  options.loads = Number(options.loads);
  options.taps = Number(options.taps);
  return options;
}

function gzipped(file) {
  return zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const rows = [];
function row(metric, value, unit, goal) {
  rows.push([metric, `${value} ${unit}`, goal === null ? '' : `< ${goal} ${unit}`,
             goal === null ? '' : value < goal ? 'yes' : 'NO']);
}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, 'chromium');
    if (fs.existsSync(file))
      return file;
  }
  throw new Error('no chromium on PATH');
}

async function main() {
  const options = parse(process.argv.slice(2));
  const dir = path.resolve(options.page);
  for (const layout of ['nordic', 'brazil', 'latam']) {
    const wasm = path.join(dir, `kbdsim-${layout}.wasm`);
    const js = path.join(dir, `kbdsim-${layout}.js`);
    const compressed = gzipped(wasm) + gzipped(js);
    rows.push([`kbdsim-${layout}: .wasm, .js`, `${fs.statSync(wasm).size} + ${fs.statSync(js).size} bytes`, '', '']);
    row(`kbdsim-${layout}: both gzip -9`, Math.round(compressed / 1024), 'KB', SIZE_GOAL / 1024);
  }
  const page = ['index.html', 'playground.css', 'playground.js', 'keyboard.js', 'kbdsim.js', 'worker.js']
      .reduce((sum, file) => sum + gzipped(path.join(dir, file)), 0);
  row('the page\'s own files, gzip -9', Math.round(page / 1024), 'KB', null);

  const server = serve(dir, 0);
  await new Promise(resolve => server.once('listening', resolve));
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'playground-bench-'));
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: findChromium(), headless: true, args});
  try {
    // Ready: from the page's navigation to its first session taking keys,
    // the chart drawn; the first load compiles everything afresh.
    const ready = [];
    for (let i = 0; i < options.loads; ++i) {
      const tab = await context.newPage();
      await tab.goto(address);
      await tab.waitForFunction(() => window.playground && window.playground.readyMs !== null);
      ready.push(await tab.evaluate(() => window.playground.readyMs));
      await tab.close();
    }
    row('ready, first load', Math.round(ready[0]), 'ms', READY_GOAL);
    row(`ready, median of ${options.loads}`, Math.round(median(ready)), 'ms', READY_GOAL);

    // A key event: taps through the page's own path (a line to the worker,
    // the report back, the page updated), two key events each.
    const tab = await context.newPage();
    await tab.goto(address);
    await tab.waitForFunction(() => window.playground && window.playground.started);
    for (const layout of ['nordic', 'brazil', 'latam']) {
      if (layout !== 'nordic') {
        await tab.selectOption('#layout', layout);
        await tab.waitForFunction(l => window.playground.started && window.playground.layout === l,
                                  layout);
      }
      const timing = await tab.evaluate(async taps => {
        const w = window.playground;
        for (let i = 0; i < 20; ++i)
          await w.run('tap 49');
        let busy = 0;
        const began = performance.now();
        for (let i = 0; i < taps; ++i) {
          await w.run('tap 49');
          busy += w.lastBusyMs;
        }
        return {total: performance.now() - began, busy};
      }, options.taps);
      const perEvent = timing.total / (2 * options.taps);
      row(`${layout}: a key event, page to page`, perEvent.toFixed(3), 'ms', KEY_EVENT_GOAL);
      row(`${layout}: a key event, in the worker`, (timing.busy / (2 * options.taps)).toFixed(3), 'ms', null);
    }
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }

  const widths = [0, 1, 2, 3].map(i => Math.max(...rows.map(r => r[i].length), 6));
  const line = r => r.map((cell, i) => cell.padEnd(widths[i])).join('  ').trimEnd();
  console.log(line(['metric', 'value', 'goal', 'met']));
  for (const r of rows)
    console.log(line(r));
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
