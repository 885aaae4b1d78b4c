#!/usr/bin/env node
// kbdsim's scenario run on the playground's WebAssembly modules, under
// Node, with kbdsim's own command line for it:
//
//   kbdsim_wasm.js --modules DIR [--layout L] [--json] [--brief | --verbose] FILE
//
// The trace goes to standard output and kbdsim's messages to standard
// error, with kbdsim's exit status, so that a tool that runs kbdsim can run
// this in its place (same_traces.py compares the two).
'use strict';
const fs = require('fs');
const path = require('path');

function usage(message) {
  process.stderr.write(`kbdsim_wasm.js: ${message}\n` +
    'usage: kbdsim_wasm.js --modules DIR [--layout L] [--json] [--brief | --verbose] FILE\n');
  process.exit(2);
}

function parse(argv) {
  const options = {modules: '', layout: 'nordic', json: false, brief: false, verbose: false};
  const files = [];
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--modules' || arg === '--layout') {
      if (i + 1 >= argv.length)
        usage(`${arg} needs a value after it`);
      options[arg.slice(2)] = argv[++i];
    } else if (arg === '--json' || arg === '--brief' || arg === '--verbose') {
      options[arg.slice(2)] = true;
    } else if (arg.startsWith('--')) {
      usage(`there is no option ${arg}`);
    } else {
      files.push(arg);
    }
  }
  if (!options.modules || files.length !== 1)
    usage('give --modules and one scenario file');
  options.path = files[0];
  return options;
}

async function main() {
  const options = parse(process.argv.slice(2));
  const Kbdsim = require(path.resolve(options.modules, 'kbdsim.js'));
  const name = Kbdsim.MODULE_OF_LAYOUT[options.layout];
  if (!name)
    usage(`there is no layout ${options.layout}`);
  const module = {
    factory: require(path.resolve(options.modules, `kbdsim-${name}.js`)),
    code: await WebAssembly.compile(fs.readFileSync(path.resolve(options.modules, `kbdsim-${name}.wasm`))),
  };
  options.bytes = new Uint8Array(fs.readFileSync(options.path));
  const run = await Kbdsim.runScenario(module, options);
  fs.writeSync(1, run.stdout);
  fs.writeSync(2, run.stderr);
  process.exitCode = run.status;
}

main();
