// The playground's page: the keyboard, the person's own keys, the typed
// text, the trace, howto and the scenario box. Everything the handheld does
// comes from the worker (worker.js), where the driver and kbdsim run as
// WebAssembly; this script turns clicks and key presses into kbdsim's own
// scenario lines and shows what comes back.
'use strict';

const $ = id => document.getElementById(id);

// A click shorter than this taps the key; held longer, the key is pressed
// and simulated time follows real time until it is let go.
const HOLD_MS = 150;
// How often real time is handed to the handheld while a key is held.
const TICK_MS = 25;
// How much of each trace form the page keeps; a huge paste's trace is
// dropped from the front.
const TRACE_KEPT = 400000;
// A request that takes longer than this is ended by Stop with its worker.
const STOP_WAIT_MS = 1000;

// ---------------------------------------------------------------- the worker
class Worker_ {
  constructor() {
    this.worker = null;
    this.nextId = 1;
    this.waiting = new Map();  // id -> {resolve, reject, since}
  }
  spawn() {
    if (this.worker)
      this.worker.terminate();
    for (const {reject} of this.waiting.values())
      reject(new Error('the session was ended'));
    this.waiting.clear();
    this.worker = new Worker('worker.js');
    this.worker.onmessage = event => {
      const answer = event.data;
      const waiter = this.waiting.get(answer.id);
      this.waiting.delete(answer.id);
      if (!waiter)
        return;
      if (answer.crashed)
        waiter.reject(new Error(answer.crashed));
      else
        waiter.resolve(answer);
    };
    this.worker.onerror = event => {
      for (const {reject} of this.waiting.values())
        reject(new Error(event.message || 'the worker failed'));
      this.waiting.clear();
    };
  }
  ask(request) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, since: performance.now()});
      this.worker.postMessage(Object.assign({id}, request));
    });
  }
  // How long the oldest request has waited, in ms; 0 when none waits.
  oldestWaitMs() {
    let oldest = 0;
    for (const {since} of this.waiting.values())
      oldest = Math.max(oldest, performance.now() - since);
    return oldest;
  }
}

const worker = new Worker_();

// ---------------------------------------------------------------- the page's state
const page = {
  layout: 'nordic',
  generation: 0,       // counts starts: answers of an earlier session are dropped
  started: false,
  form: 'brief',       // the trace form shown
  traces: {brief: '', full: '', json: ''},
  dropped: {brief: false, full: false, json: false},
  keyWords: {},        // key number -> the word that names it in a line
  holds: new Map(),    // handheld key -> how many physical keys or pointers hold it
  log: [],             // the session's scenario lines, as they ran
  waitedMs: 0,         // time passed since the last line, for the log's next wait line
  running: false,      // the scenario box runs
  stopAsked: false,
  readyMs: null,       // page load to the first session ready
  lastBusyMs: 0,       // the worker's time over the last request
};
// For tests and benchmarks: how many requests wait for the worker, and with
// a frame that waits to show them; a scenario line run as the page runs its
// own.
page.waiting = () => worker.waiting.size;
page.pending = () => worker.waiting.size + (view.scheduled ? 1 : 0);
page.run = line => runLine(line);
window.playground = page;

// What waits to be shown: reports come as fast as the worker answers, and
// the page shows the latest once a frame.
const view = {
  report: null,     // the latest report, not yet shown
  said: '',         // messages not yet shown
  traceAdded: '',   // the shown form's trace text not yet shown
  rebuild: true,    // the shown trace is drawn anew from what is kept
  scheduled: false,
};

function schedule() {
  if (!view.scheduled) {
    view.scheduled = true;
    requestAnimationFrame(render);
  }
}

function say(text) {
  if (!text)
    return;
  view.said += text.endsWith('\n') ? text : text + '\n';
  schedule();
}

function setStatus(text) {
  $('status').textContent = text;
}

// A trace form's text, kept up to TRACE_KEPT: past it, the oldest quarter
// goes.
function keep(form, more) {
  if (!more)
    return;
  let text = page.traces[form] + more;
  if (form === page.form)
    view.traceAdded += more;
  if (text.length > TRACE_KEPT) {
    const cut = text.indexOf('\n', text.length - TRACE_KEPT * 3 / 4);
    text = text.slice(cut + 1);
    page.dropped[form] = true;
    if (form === page.form)
      view.rebuild = true;
  }
  page.traces[form] = text;
}

function showReport(report) {
  for (const form of ['brief', 'full', 'json'])
    keep(form, report[form]);
  say(report.said);
  view.report = report;
  schedule();
}

function keyGroup(key) {
  return document.querySelector(`#keyboard #key-${key}`);
}

function renderTrace() {
  const trace = $('trace');
  if (view.rebuild) {
    const note = page.dropped[page.form] ? '… (earlier lines dropped)\n' : '';
    trace.textContent = note + page.traces[page.form];
  } else if (view.traceAdded) {
    trace.appendChild(document.createTextNode(view.traceAdded));
  } else {
    return;
  }
  view.rebuild = false;
  view.traceAdded = '';
  trace.scrollTop = trace.scrollHeight;
}

function renderReport(report) {
  // Enter types a carriage return, which a page would not show as a line.
  $('typed').textContent = report.typed.replace(/\r/g, '\n');
  $('clock').textContent = report.t;
  for (const [id, on] of [['lock-caps', report.capsLock], ['lock-altgr', report.altGrLock],
                          ['lock-overlay', report.numericOverlay]])
    $(id).classList.toggle('on', on);
  const svg = document.querySelector('#keyboard svg');
  if (svg) {
    svg.classList.toggle('altgr-lock-on', report.altGrLock);
    svg.classList.toggle('overlay-on', report.numericOverlay);
    svg.classList.toggle('caps-on', report.capsLock);
    for (const group of svg.querySelectorAll('g.key.held'))
      group.classList.remove('held');
    for (const key of report.held) {
      const group = keyGroup(key);
      if (group)
        group.classList.add('held');
    }
  }
  $('held').textContent =
      report.held.length ? report.held.map(key => page.keyWords[key] || key).join(' ') : 'none';
}

function render() {
  view.scheduled = false;
  renderTrace();
  if (view.said) {
    const messages = $('messages');
    messages.appendChild(document.createTextNode(view.said));
    view.said = '';
    messages.scrollTop = messages.scrollHeight;
  }
  if (view.report) {
    renderReport(view.report);
    view.report = null;
  }
}

// ---------------------------------------------------------------- lines
// A request of this session; null when the session was started again before
// its answer came.
async function ask(request) {
  const generation = page.generation;
  let answer;
  try {
    answer = await worker.ask(request);
  } catch (error) {
    if (generation === page.generation)
      say(`the session ended: ${error.message}\nStart again to go on.`);
    return null;
  }
  if (generation !== page.generation)
    return null;
  page.lastBusyMs = answer.busyMs;
  if (answer.report)
    showReport(answer.report);
  return answer;
}

// Runs one line. A scenario line goes into the session's log, after the
// time that passed before it; `live` lines (howto) are the live session's.
async function runLine(line, {live = false} = {}) {
  if (!live) {
    if (page.waitedMs > 0)
      page.log.push(`wait ${page.waitedMs}`);
    page.waitedMs = 0;
    page.log.push(line);
  }
  const answer = await ask({op: 'run', line, live});
  return answer && answer.report;
}

// ---------------------------------------------------------------- real time
// While any key is held, simulated time follows the page's clock.
const clock = {timer: null, last: 0, carry: 0};

function passTime() {
  const now = performance.now();
  const elapsed = now - clock.last + clock.carry;
  clock.last = now;
  const ms = Math.floor(elapsed);
  clock.carry = elapsed - ms;
  if (ms <= 0)
    return null;
  page.waitedMs += ms;
  return ask({op: 'pass', ms});
}

function startClock() {
  if (clock.timer !== null)
    return;
  clock.last = performance.now();
  clock.carry = 0;
  clock.timer = setInterval(passTime, TICK_MS);
}

function stopClockIfFree() {
  if (page.holds.size === 0 && clock.timer !== null) {
    clearInterval(clock.timer);
    clock.timer = null;
  }
}

function wordOf(key) {
  return page.keyWords[key] || String(key);
}

// A key held by one more finger or pointer: pressed on the first.
function hold(key) {
  const count = page.holds.get(key) || 0;
  page.holds.set(key, count + 1);
  if (count > 0)
    return;
  runLine(`press ${wordOf(key)}`);
  startClock();
}

// A key let go by one: released on the last, once the time held has passed.
function letGo(key) {
  const count = page.holds.get(key) || 0;
  if (count === 0)
    return;
  if (count > 1) {
    page.holds.set(key, count - 1);
    return;
  }
  page.holds.delete(key);
  passTime();
  runLine(`release ${wordOf(key)}`);
  stopClockIfFree();
}

// ---------------------------------------------------------------- the chart's keys
// A pointer on a key: a click taps it, a press held down holds it.
const pointers = new Map();  // pointerId -> {key, timer, holding}

function onPointerDown(event) {
  const group = event.target.closest('g.key');
  if (!group || !page.started)
    return;
  event.preventDefault();
  $('keyboard').focus();
  const key = Number(group.id.slice('key-'.length));
  group.classList.add('down');
  const press = {key, group, holding: false, timer: null};
  press.timer = setTimeout(() => {
    press.holding = true;
    hold(key);
  }, HOLD_MS);
  pointers.set(event.pointerId, press);
}

function onPointerUp(event) {
  const press = pointers.get(event.pointerId);
  if (!press)
    return;
  pointers.delete(event.pointerId);
  press.group.classList.remove('down');
  clearTimeout(press.timer);
  if (press.holding)
    letGo(press.key);
  else
    runLine(`tap ${wordOf(press.key)}`);
}

// ---------------------------------------------------------------- the person's keyboard
const physicalHeld = new Set();  // KeyboardEvent.code values down now

function onKeyDown(event) {
  const key = PHYSICAL_KEYS[event.code];
  if (key === undefined || !page.started)
    return;
  event.preventDefault();
  // The handheld repeats a held key itself; the computer's repeats are not
  // key presses.
  if (event.repeat || physicalHeld.has(event.code))
    return;
  physicalHeld.add(event.code);
  hold(key);
}

function onKeyUp(event) {
  const key = PHYSICAL_KEYS[event.code];
  if (key === undefined || !physicalHeld.has(event.code))
    return;
  event.preventDefault();
  physicalHeld.delete(event.code);
  letGo(key);
}

// Keys still down when the keyboard loses the focus would never come up.
function letGoOfEverything() {
  for (const code of physicalHeld)
    letGo(PHYSICAL_KEYS[code]);
  physicalHeld.clear();
}

// ---------------------------------------------------------------- howto
function lightWays(ways) {
  for (const group of document.querySelectorAll('#keyboard g.key.hint')) {
    group.classList.remove('hint');
    group.removeAttribute('data-step');
  }
  for (const badge of document.querySelectorAll('#keyboard .step'))
    badge.remove();
  const svg = document.querySelector('#keyboard svg');
  let step = 0;
  for (const character of ways) {
    const way = character.ways[0];
    if (!way)
      continue;
    for (const stroke of way.strokes) {
      for (const key of [...LAYER_KEYS[stroke.layer] || [], stroke.key]) {
        const group = keyGroup(key);
        if (!group)
          continue;
        group.classList.add('hint');
        if (key === stroke.key) {
          const rect = group.querySelector('rect');
          const badge = document.createElementNS('http://www.w3.org/2000/svg', 'text');
          badge.setAttribute('class', 'step');
          badge.setAttribute('x', Number(rect.getAttribute('x')) + 4);
          badge.setAttribute('y', Number(rect.getAttribute('y')) + 14);
          badge.textContent = String(++step);
          svg.appendChild(badge);
        }
      }
    }
  }
}

async function howTo(characters) {
  if (!characters)
    return;
  await runLine(`howto ${characters}`, {live: true});
  const answer = await ask({op: 'ways', characters});
  if (answer && answer.ways)
    lightWays(answer.ways);
}

// ---------------------------------------------------------------- the scenario box
function scenarioName() {
  return `playground-${page.layout}.kbd`;
}

async function runScenarioBox() {
  if (page.running)
    return;
  const lines = $('scenario').value.split('\n');
  if (lines.length && lines[lines.length - 1] === '')
    lines.pop();
  page.running = true;
  page.stopAsked = false;
  $('run').disabled = true;
  $('stop').disabled = false;
  const generation = page.generation;
  let failed = 0;
  for (let i = 0; i < lines.length; ++i) {
    if (page.stopAsked || generation !== page.generation)
      break;
    setStatus(`running line ${i + 1} of ${lines.length}`);
    const line = lines[i].replace(/\r$/, '');
    const report = await runLine(line);
    if (!report)
      break;
    const where = `kbdsim: ${scenarioName()}:${i + 1}: `;
    const shown = line.length > 200 ? line.slice(0, 200) + '…' : line;
    if (report.error) {
      say(`${where}${report.error}\n    ${shown}`);
      break;
    }
    if (report.failed) {
      ++failed;
      say(`${where}${report.failed}\n    ${shown}`);
    }
  }
  if (failed)
    say(`kbdsim: ${failed} ${failed === 1 ? 'expect line' : 'expect lines'} of ${scenarioName()} failed`);
  page.running = false;
  $('run').disabled = false;
  $('stop').disabled = true;
  if (generation === page.generation)
    setStatus(page.stopAsked ? 'stopped' : 'ready');
}

function stopScenarioBox() {
  page.stopAsked = true;
  // A line that keeps the worker busy is ended with it, and the layout
  // starts again.
  if (worker.oldestWaitMs() > STOP_WAIT_MS) {
    say('stopped in the middle of a line: the session starts again');
    startLayout(page.layout);
  }
}

function saveScenario() {
  let text = $('scenario').value;
  if (text && !text.endsWith('\n'))
    text += '\n';
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
  link.download = scenarioName();
  link.click();
  URL.revokeObjectURL(link.href);
}

function takeSession() {
  const lines = page.log.slice();
  if (page.waitedMs > 0)
    lines.push(`wait ${page.waitedMs}`);
  const box = $('scenario');
  const before = box.value && !box.value.endsWith('\n') ? box.value + '\n' : box.value;
  box.value = before + lines.join('\n') + (lines.length ? '\n' : '');
}

async function loadExamples() {
  try {
    const response = await fetch('examples/index.txt');
    const names = (await response.text()).split('\n').filter(name => name);
    for (const name of names) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      $('examples').appendChild(option);
    }
  } catch (error) {
    say(`the examples could not be listed: ${error.message}`);
  }
}

async function loadExample(name) {
  if (!name)
    return;
  const response = await fetch(`examples/${encodeURIComponent(name)}`);
  $('scenario').value = await response.text();
  $('examples').value = '';
}

// ---------------------------------------------------------------- starting
function attachKeys() {
  const svg = document.querySelector('#keyboard svg');
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  svg.addEventListener('pointerdown', onPointerDown);
}

async function startLayout(layout) {
  const began = performance.now();
  page.generation++;
  page.started = false;
  page.layout = layout;
  page.holds.clear();
  physicalHeld.clear();
  pointers.clear();
  if (clock.timer !== null)
    clearInterval(clock.timer);
  clock.timer = null;
  page.log = [];
  page.waitedMs = 0;
  page.traces = {brief: '', full: '', json: ''};
  page.dropped = {brief: false, full: false, json: false};
  Object.assign(view, {report: null, said: '', traceAdded: '', rebuild: true});
  $('messages').textContent = '';
  $('typed').textContent = '';
  for (const name of document.querySelectorAll('.layout-name'))
    name.textContent = layout;
  setStatus('starting…');
  if (page.running || worker.oldestWaitMs() > 0 || !worker.worker)
    worker.spawn();
  page.stopAsked = true;
  const answer = await ask({op: 'start', layout});
  if (!answer)
    return;
  if (answer.failure) {
    say(answer.failure);
    setStatus('could not start');
    return;
  }
  $('keyboard').innerHTML = answer.chart;
  page.keyWords = {};
  for (const key of answer.keys)
    page.keyWords[key.key] = key.name || String(key.key);
  attachKeys();
  showReport(answer.report);
  page.started = true;
  if (page.readyMs === null)
    page.readyMs = performance.now();
  setStatus(`ready (${Math.round(performance.now() - began)} ms)`);
}

function selectForm(form) {
  page.form = form;
  for (const tab of document.querySelectorAll('.tabs [role=tab]'))
    tab.setAttribute('aria-selected', String(tab.dataset.form === form));
  view.rebuild = true;
  view.traceAdded = '';
  schedule();
}

function wire() {
  const keyboard = $('keyboard');
  keyboard.addEventListener('keydown', onKeyDown);
  keyboard.addEventListener('keyup', onKeyUp);
  keyboard.addEventListener('blur', letGoOfEverything);
  window.addEventListener('pointerup', onPointerUp);
  window.addEventListener('pointercancel', onPointerUp);
  $('layout').addEventListener('change', event => startLayout(event.target.value));
  $('restart').addEventListener('click', () => startLayout(page.layout));
  $('howto-form').addEventListener('submit', event => {
    event.preventDefault();
    howTo($('howto-text').value);
  });
  for (const tab of document.querySelectorAll('.tabs [role=tab]'))
    tab.addEventListener('click', () => selectForm(tab.dataset.form));
  $('run').addEventListener('click', runScenarioBox);
  $('stop').addEventListener('click', stopScenarioBox);
  $('save').addEventListener('click', saveScenario);
  $('take-session').addEventListener('click', takeSession);
  $('examples').addEventListener('change', event => loadExample(event.target.value));
}

wire();
loadExamples();
page.ready = startLayout($('layout').value);
