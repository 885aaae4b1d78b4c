#!/usr/bin/env node
// kbdsim's scenario run on the playground's WebAssembly modules, under
// Node, with kbdsim's own command line for it:
//
//   kbdsim_wasm.js --modules DIR [--layout L] [--json] [--brief | --verbose] FILE
//   kbdsim_wasm.js --modules DIR --serve
//
// The trace goes to standard output and kbdsim's messages to standard
// error, with kbdsim's exit status, so that a tool that runs kbdsim can run
// this in its place. With --serve it runs one scenario for each line of
// standard input, a JSON array of those arguments, and answers each with a
// line of JSON: {"status", "stdout", "stderr"}, the two outputs in base64.
// Each run has an instance of its own; the probers, one per layout, serve
// every run (same_traces_wasm.py).
'use strict';
const fs = require('fs');
const path = require('path');

function usage(message) {
  process.stderr.write(`kbdsim_wasm.js: ${message}\n` +
    'usage: kbdsim_wasm.js --modules DIR [--layout L] [--json] [--brief | --verbose] FILE\n');
  process.exit(2);
}

function parse(argv) {
  const options = {modules: '', layout: 'nordic', json: false, brief: false, verbose: false,
                   serve: false};
  const files = [];
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--modules' || arg === '--layout') {
      if (i + 1 >= argv.length)
        usage(`${arg} needs a value after it`);
      options[arg.slice(2)] = argv[++i];
    } else if (['--json', '--brief', '--verbose', '--serve'].includes(arg)) {
      options[arg.slice(2)] = true;
    } else if (arg.startsWith('--')) {
      usage(`there is no option ${arg}`);
    } else {
      files.push(arg);
    }
  }
  if (!options.modules || files.length !== (options.serve ? 0 : 1))
    usage('give --modules and one scenario file, or --serve');
  options.path = files[0];
  return options;
}

// The scenario's bytes, or null when it cannot be read: kbdsim then says
// why it cannot open it.
function readScenario(file) {
  try {
    return new Uint8Array(fs.readFileSync(file));
  } catch (error) {
    return null;
  }
}

// The modules, each compiled once, and their probers, one per layout.
class Modules {
  constructor(Kbdsim, dir) {
    this.Kbdsim = Kbdsim;
    this.dir = dir;
    this.modules = {};
    this.probers = {};
  }
  async module(layout) {
    const name = this.Kbdsim.MODULE_OF_LAYOUT[layout];
    if (!name)
      return null;
    if (!this.modules[name]) {
      const code = fs.readFileSync(path.resolve(this.dir, `kbdsim-${name}.wasm`));
      this.modules[name] = {
        factory: require(path.resolve(this.dir, `kbdsim-${name}.js`)),
        code: await WebAssembly.compile(code),
      };
    }
    return this.modules[name];
  }
  async prober(layout) {
    if (!this.probers[layout])
      this.probers[layout] = await this.Kbdsim.Prober.make(await this.module(layout), layout);
    return this.probers[layout];
  }
}

async function serve(modules) {
  const lines = require('readline').createInterface({input: process.stdin});
  for await (const line of lines) {
    if (!line.trim())
      continue;
    const options = parse(['--modules', modules.dir, ...JSON.parse(line)]);
    const module = await modules.module(options.layout);
    let answer;
    if (!module) {
      answer = {status: 2, stdout: '', stderr: Buffer.from(`no layout ${options.layout}\n`)};
    } else {
      options.bytes = readScenario(options.path);
      answer = await modules.Kbdsim.runScenario(module, options, await modules.prober(options.layout));
    }
    process.stdout.write(JSON.stringify({
      status: answer.status,
      stdout: Buffer.from(answer.stdout).toString('base64'),
      stderr: Buffer.from(answer.stderr).toString('base64'),
    }) + '\n');
  }
}

async function main() {
  const options = parse(process.argv.slice(2));
  const modules = new Modules(require(path.resolve(options.modules, 'kbdsim.js')), options.modules);
  if (options.serve)
    return serve(modules);
  const module = await modules.module(options.layout);
  if (!module)
    usage(`there is no layout ${options.layout}`);
  options.bytes = readScenario(options.path);
  const run = await modules.Kbdsim.runScenario(module, options);
  fs.writeSync(1, run.stdout);
  fs.writeSync(2, run.stderr);
  process.exitCode = run.status;
}

main();
