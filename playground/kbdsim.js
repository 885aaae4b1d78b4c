// kbdsim's WebAssembly modules, started and spoken to: the one script that
// both the page's worker and the Node tools use. Every answer comes from the
// driver and kbdsim compiled to WebAssembly; this file only carries text in
// and out of a module's memory.
//
// A module is a factory (createKbdsim) and its compiled code. Each session
// makes two instances of its layout's module: one runs the session, the
// other is its prober, which takes the layout probe on a driver of its own
// (a driver starts once per instance) and hands it over when the session
// asks (kbdsim/layout/probe_instance.cpp).
(function (root) {
  'use strict';

  // The module that holds each layout: nordic-dk is the Nordic library with
  // its letter switch on.
  const MODULE_OF_LAYOUT = {nordic: 'nordic', 'nordic-dk': 'nordic', brazil: 'brazil', latam: 'latam'};

  // What a module's standard output or error receives, byte by byte.
  class ByteSink {
    constructor() {
      this.chunks = [];
      this.buffer = new Uint8Array(1 << 16);
      this.used = 0;
    }
    put(byte) {
      if (this.used === this.buffer.length) {
        this.chunks.push(this.buffer);
        this.buffer = new Uint8Array(this.buffer.length);
        this.used = 0;
      }
      this.buffer[this.used++] = byte;
    }
    bytes() {
      const all = new Uint8Array(this.chunks.length * this.buffer.length + this.used);
      let at = 0;
      for (const chunk of this.chunks) {
        all.set(chunk, at);
        at += chunk.length;
      }
      all.set(this.buffer.subarray(0, this.used), at);
      return all;
    }
    text() {
      return new TextDecoder().decode(this.bytes());
    }
  }

  // The program's end, as kbdsim's exit status: emscripten throws it.
  function exitStatusOf(error) {
    if (error && error.name === 'ExitStatus')
      return error.status;
    throw error;
  }

  // Under Node, emscripten's glue adds process listeners for each instance;
  // they would keep every instance's memory alive.
  function withoutNewListeners(make) {
    const events = ['uncaughtException', 'unhandledRejection'];
    const isNode = typeof process === 'object' && typeof process.listeners === 'function';
    const before = isNode ? events.map(e => process.listeners(e)) : [];
    const done = result => {
      events.forEach((e, i) => {
        for (const listener of process.listeners(e))
          if (!before[i].includes(listener))
            process.removeListener(e, listener);
      });
      return result;
    };
    return isNode ? make().then(done) : make();
  }

  async function instantiate(module, extra) {
    const stdout = new ByteSink();
    const stderr = new ByteSink();
    const instance = await withoutNewListeners(() => module.factory(Object.assign({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module.code, imports).then(made => receive(made));
        return {};
      },
      stdout: byte => stdout.put(byte),
      stderr: byte => stderr.put(byte),
      // The end of the program ends the call that led to it, nothing more.
      quit: (status, toThrow) => {
        throw toThrow;
      },
    }, extra)));
    instance.kbdsimOut = stdout;
    instance.kbdsimErr = stderr;
    return instance;
  }

  // Calls an export with strings put into the instance's memory, and frees
  // them after.
  function callWith(instance, name, ...args) {
    const owned = [];
    const values = args.map(arg => {
      if (arg instanceof Uint8Array) {
        const at = instance._malloc(arg.length + 1);
        instance.HEAPU8.set(arg, at);
        owned.push(at);
        return at;
      }
      if (typeof arg !== 'string')
        return arg;
      const size = instance.lengthBytesUTF8(arg) + 1;
      const at = instance._malloc(size);
      instance.stringToUTF8(arg, at, size);
      owned.push(at);
      return at;
    });
    try {
      instance['_' + name](...values);
    } finally {
      owned.forEach(at => instance._free(at));
    }
  }

  function answerOf(instance) {
    const at = instance._kbdsim_answer();
    const size = instance._kbdsim_answer_size();
    return new TextDecoder().decode(instance.HEAPU8.subarray(at, at + size));
  }

  // JSON Lines, read.
  function linesOf(text) {
    return text.split('\n').filter(line => line).map(line => JSON.parse(line));
  }

  // A layout's prober: an instance of its module that takes the probe on a
  // driver of its own when first asked, and answers every question after
  // from what it found. A session makes its own; a tool that runs many
  // sessions of a layout may hand them one (the answers are the same).
  class Prober {
    static async make(module, layout) {
      return new Prober(await instantiate(module, {}), layout);
    }
    constructor(instance, layout) {
      this.instance = instance;
      this.layout = layout;
    }
    // The answer as bytes, or null when the prober failed.
    ask(question) {
      try {
        callWith(this.instance, 'kbdsim_probe_answer', this.layout, question);
      } catch (error) {
        exitStatusOf(error);
        return null;
      }
      const at = this.instance._kbdsim_answer();
      return this.instance.HEAPU8.slice(at, at + this.instance._kbdsim_answer_size());
    }
  }

  // A session's instance, its questions about the layout handed to the
  // prober.
  async function instantiateWithProber(module, layout, prober) {
    prober = prober || await Prober.make(module, layout);
    let answer = null;
    const session = await instantiate(module, {
      kbdsimAskProber(question) {
        answer = prober.ask(question);
        return answer ? answer.length : -1;
      },
      kbdsimTakeProberAnswer(into) {
        session.HEAPU8.set(answer, into);
      },
    });
    return session;
  }

  // A session on one layout: lines run one at a time, as the page sends
  // them. Each call returns the report of what it did (kbdsim_report).
  class Session {
    static async start(module, layout, prober = null) {
      const session = await instantiateWithProber(module, layout, prober);
      const started = new Session(session, layout);
      try {
        callWith(session, 'kbdsim_start', layout);
      } catch (error) {
        exitStatusOf(error);
        started.failure = session.kbdsimErr.text();
      }
      return started;
    }

    constructor(instance, layout) {
      this.instance = instance;
      this.layout = layout;
      this.failure = '';  // kbdsim's message when the session could not start
    }

    report() {
      return JSON.parse(this.instance.UTF8ToString(this.instance._kbdsim_report()));
    }
    // A line of a scenario or, with `live`, of the live session.
    run(line, live = false) {
      callWith(this.instance, 'kbdsim_run_line', line, live ? 1 : 0);
      return this.report();
    }
    passTime(ms) {
      callWith(this.instance, 'kbdsim_pass_time', ms);
      return this.report();
    }
    end() {
      callWith(this.instance, 'kbdsim_end');
      return this.report();
    }
    chart() {
      callWith(this.instance, 'kbdsim_draw_chart');
      return answerOf(this.instance);
    }
    // Every key of the layout, one object per key.
    keys() {
      callWith(this.instance, 'kbdsim_list_keys');
      return linesOf(answerOf(this.instance));
    }
    // The ways to type the characters, one object per character.
    ways(characters) {
      callWith(this.instance, 'kbdsim_find_ways', characters);
      return linesOf(answerOf(this.instance));
    }
  }

  // A scenario run as `kbdsim [--layout L] [--json] [--brief|--verbose] FILE`
  // runs it, on an instance of its own: options.bytes is the file (null:
  // there is none), options.path its name. Gives its standard output and error as bytes,
  // and its exit status.
  async function runScenario(module, options, prober = null) {
    const layout = options.layout || 'nordic';
    const session = await instantiateWithProber(module, layout, prober);
    let status = 0;
    try {
      const bytes = options.bytes || 0;
      callWith(session, 'kbdsim_run_scenario', layout, options.path, bytes, bytes ? bytes.length : 0,
               options.json ? 1 : 0, options.brief ? 1 : 0, options.verbose ? 1 : 0);
    } catch (error) {
      status = exitStatusOf(error);
    }
    return {status, stdout: session.kbdsimOut.bytes(), stderr: session.kbdsimErr.bytes()};
  }

  const api = {MODULE_OF_LAYOUT, Prober, Session, runScenario};
  if (typeof module === 'object' && module.exports)
    module.exports = api;
  else
    root.Kbdsim = api;
})(typeof self !== 'undefined' ? self : this);
