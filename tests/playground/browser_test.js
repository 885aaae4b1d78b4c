#!/usr/bin/env node
// The playground in a real browser: playwright-core drives the machine's own
// Chromium (found on PATH) through the page as a person would, and checks
// what the page shows against what the driver must give.
//
//   browser_test.js --page DIR [--kbdsim KBDSIM] [--screenshot FILE]
//
// DIR is the build's playground folder, served here on 127.0.0.1. With
// --kbdsim, a session's keys saved as a .kbd file are run by the native
// kbdsim too, and its JSON trace must be the page's. Time while a key is
// held is the page's clock, which the test moves itself: nothing sleeps.
// Ends with the line "N passed, M failed".
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const {serve} = require('../../tools/playground_server.js');

function parse(argv) {
  const options = {page: '', kbdsim: '', screenshot: ''};
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!(name in options) || i + 1 >= argv.length)
      throw new Error(`usage: browser_test.js --page DIR [--kbdsim KBDSIM] [--screenshot FILE]`);
    options[name] = argv[i + 1];
  }
  if (!options.page)
    throw new Error('--page DIR is needed');
  return options;
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch (error) {
      // not here
    }
  }
  return null;
}

// ---------------------------------------------------------------- the checks
let passed = 0;
let failed = 0;

function check(what, ok, detail = '') {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL ${what}${detail ? ': ' + detail : ''}`);
  }
}

async function typed(page) {
  return page.textContent('#typed');
}

// Waits until the worker has answered every request the page sent.
async function settled(page) {
  await page.waitForFunction(() => {
    const w = window.playground;
    return w.started && !w.running && document.querySelector('#status').textContent !== 'starting…';
  });
  await page.waitForFunction(() => window.playground.pending() === 0);
}

async function startLayout(page, layout) {
  await page.selectOption('#layout', layout);
  await page.waitForFunction(l => window.playground.started && window.playground.layout === l,
                             layout);
  await settled(page);
}

// The typed text that one step added.
async function typedBy(page, step) {
  const before = await typed(page);
  await step();
  await settled(page);
  const after = await typed(page);
  return after.startsWith(before) ? after.slice(before.length) : `(typed text was ${after})`;
}

async function lockOn(page, id) {
  return page.$eval(`#${id}`, element => element.classList.contains('on'));
}

// Text into the scenario box as a paste puts it there.
async function paste(page, text) {
  await page.$eval('#scenario', (box, value) => {
    box.value = value;
    box.dispatchEvent(new Event('input'));
  }, text);
}

async function runBox(page, text) {
  await paste(page, text);
  await page.click('#run');
  await settled(page);
}

async function messages(page) {
  return page.textContent('#messages');
}

// ---------------------------------------------------------------- the session
async function clicksAndKeys(page) {
  check('the page is ready', await page.evaluate(() => window.playground.started));
  check('the chart is drawn', (await page.$$('#keyboard g.key')).length > 60);
  check('a click taps its key', await typedBy(page, () => page.click('#key-49')) === 'a');
  const brief = await page.evaluate(() => window.playground.traces.brief);
  check('the brief trace shows the tap', /key 49 a\s+press\s+"a"/.test(brief), brief.slice(-300));

  await page.focus('#keyboard');
  const deadKey = await typedBy(page, async () => {
    await page.keyboard.press('Equal');  // ´ on the Nordic layout
    await page.keyboard.press('KeyE');
  });
  check('a dead key, then E, gives é', deadKey === 'é', deadKey);

  await typedBy(page, async () => {
    await page.keyboard.down('ShiftLeft');
    await page.keyboard.down('ShiftRight');
    await page.keyboard.up('ShiftRight');
    await page.keyboard.up('ShiftLeft');
  });
  check('both Shift keys turn Caps Lock on', await lockOn(page, 'lock-caps'));
  check('under Caps Lock a letter is a capital',
        await typedBy(page, () => page.keyboard.press('KeyA')) === 'A');
  await typedBy(page, async () => {
    await page.keyboard.down('ShiftRight');
    await page.keyboard.down('ShiftLeft');
    await page.keyboard.up('ShiftLeft');
    await page.keyboard.up('ShiftRight');
  });
  check('both Shift keys again turn it off', !(await lockOn(page, 'lock-caps')));

  const locked = await typedBy(page, async () => {
    await page.keyboard.press('CapsLock');  // the AltGr-lock key, tapped
    await page.keyboard.press('KeyE');
    await page.keyboard.press('KeyE');
  });
  check('the AltGr lock tapped gives € once, then e', locked === '€e', locked);

  const altNumber = await typedBy(page, async () => {
    await page.keyboard.down('AltLeft');
    await page.keyboard.press('Digit6');
    await page.keyboard.press('Digit5');
    await page.keyboard.up('AltLeft');
  });
  check('Alt+6 5 gives A', altNumber === 'A', altNumber);

}

// A key held down on the chart repeats: 500 ms, then 20 a second. The
// page's clock is the test's own here, on a page of its own.
async function heldKey(context, address) {
  const page = await context.newPage();
  await page.clock.install();
  await page.goto(address);
  await page.waitForFunction(() => window.playground && window.playground.started);
  await settled(page);
  const box = await page.$eval('#key-50 rect', rect => {
    const r = rect.getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2};
  });
  const repeated = await typedBy(page, async () => {
    await page.mouse.move(box.x, box.y);
    await page.mouse.down();
    await page.clock.runFor(750);
    await page.waitForFunction(() => window.playground.waiting() === 0);
    await page.clock.runFor(20);  // a frame, to show it
    check('a held key shows as held', (await page.textContent('#held')).includes('s'));
    await page.mouse.up();
    // Time flows again, for the page to show what the release gave.
    await page.clock.resume();
  });
  check('a key held 750 ms repeats', /^sss+$/.test(repeated), repeated);
  await page.close();
}

async function badInput(page) {
  await runBox(page, 'tap a\ntap nosuchkey\ntap b\n');
  const said = await messages(page);
  check('an unknown key word gets kbdsim\'s message with its line',
        said.includes('playground-nordic.kbd:2: \'nosuchkey\' is not a key'), said.slice(-300));
  check('nothing after a bad line runs', !(await typed(page)).endsWith('b'));

  await runBox(page, 'tap a\nfrobnicate 3\n');
  check('an unknown command gets kbdsim\'s message',
        (await messages(page)).includes('unknown command \'frobnicate\''));

  // A huge paste runs line by line; the page answers meanwhile, and Stop
  // ends the run between two lines.
  await paste(page, Array(4000).fill('tap a').join('\n'));
  await page.click('#run');
  await page.waitForFunction(() => /running line/.test(document.querySelector('#status').textContent));
  const began = Date.now();
  await page.click('[data-form=json]');
  const answered = Date.now() - began;
  check('the page answers during a long run', answered < 2000, `${answered} ms`);
  await page.click('#stop');
  await settled(page);
  const status = await page.textContent('#status');
  check('Stop ends the run', status === 'stopped', status);
  await page.click('[data-form=brief]');

  // A huge type line gets its characters, however long.
  await page.click('#restart');
  await settled(page);
  const long = 'Smörgåsbord '.repeat(300) + 'ätes';
  await runBox(page, `type ${long}\n`);
  check('a long type line types it all', (await typed(page)) === long,
        (await typed(page)).length + ' characters');
}

// The session's keys as a .kbd file: native kbdsim runs it as it is and
// gives the page's JSON trace.
async function savedSession(page, kbdsim, layout) {
  await page.click('#restart');
  await settled(page);
  await page.click('#key-49');
  await page.focus('#keyboard');
  await page.keyboard.press('Equal');
  await page.keyboard.press('KeyE');
  await page.keyboard.down('ShiftLeft');
  await page.keyboard.press('KeyB');
  await page.keyboard.up('ShiftLeft');
  await settled(page);
  await paste(page, '');
  await page.click('#take-session');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  const file = path.join(os.tmpdir(), `playground-${process.pid}.kbd`);
  await download.saveAs(file);
  const saved = fs.readFileSync(file, 'utf8');
  check('the saved file holds the box', saved === await page.inputValue('#scenario'), saved);
  if (kbdsim) {
    const native = execFileSync(kbdsim, ['--layout', layout, '--json', file]).toString();
    const ours = await page.evaluate(() => window.playground.traces.json);
    check('kbdsim runs the saved session with the page\'s JSON trace', native === ours,
          `native ${native.length} bytes, the page ${ours.length}`);
  }
  fs.unlinkSync(file);
}

async function otherLayouts(page) {
  await startLayout(page, 'brazil');
  check('the Brazilian chart is drawn',
        (await page.textContent('#keyboard svg .title')).includes('Brazilian'));
  await page.focus('#keyboard');
  const cedilla = await typedBy(page, () => page.keyboard.press('Semicolon'));
  check('on the Brazilian layout the key after L gives ç', cedilla === 'ç', cedilla);

  await startLayout(page, 'nordic-dk');
  check('nordic-dk: key 58 gives ø', await typedBy(page, () => page.click('#key-58')) === 'ø');

  await startLayout(page, 'latam');
  await page.fill('#howto-text', 'ñ');
  await page.click('#howto-form button');
  await settled(page);
  check('howto says how to type ñ', (await messages(page)).includes('ñ:'));
  check('howto lights the keys on the chart', (await page.$$('#keyboard g.key.hint')).length > 0);
}

async function main() {
  const options = parse(process.argv.slice(2));
  let playwright;
  try {
    playwright = require('playwright-core');
  } catch (error) {
    console.log('playwright-core is not installed: run tools/deps.sh (npm ci in tests/playground)');
    process.exit(1);
  }
  const browser = findOnPath('chromium');
  if (!browser) {
    console.log('no chromium on PATH: run tools/deps.sh');
    process.exit(1);
  }
  const server = serve(path.resolve(options.page), 0);
  await new Promise(resolve => server.once('listening', resolve));
  const address = `http://127.0.0.1:${server.address().port}/`;

  // A fresh profile, and nothing that reaches out of this machine.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'playground-chromium-'));
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const context = await playwright.chromium.launchPersistentContext(profile, {
    executablePath: browser, headless: true, args, acceptDownloads: true,
    viewport: {width: 1100, height: 1000},
  });
  let status = 1;
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(20000);
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(address);
    await page.waitForFunction(() => window.playground && window.playground.started);
    await settled(page);

    await clicksAndKeys(page);
    await heldKey(context, address);
    await badInput(page);
    await savedSession(page, options.kbdsim, 'nordic');
    await otherLayouts(page);
    if (options.screenshot) {
      // What the README shows: a little typed, the AltGr-lock key held,
      // and the way to type € lit.
      await startLayout(page, 'nordic');
      await runBox(page, '# the Nordic letters, and a dead key\ntype Smörgåsbord, é\n');
      await page.fill('#howto-text', '€');
      await page.click('#howto-form button');
      await page.focus('#keyboard');
      await page.keyboard.down('CapsLock');
      await page.keyboard.press('KeyE');
      await settled(page);
      await page.screenshot({path: options.screenshot, fullPage: true});
      await page.focus('#keyboard');
      await page.keyboard.up('CapsLock');
      await settled(page);
    }
    check('the page raised no error', errors.length === 0, errors.join('; '));
    status = failed === 0 ? 0 : 1;
  } catch (error) {
    console.log(`FAIL the test stopped: ${error.stack || error}`);
    ++failed;
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(status);
}

main();
