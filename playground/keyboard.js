// The person's own keyboard on the handheld's: each physical key
// (KeyboardEvent.code) that has a place on the handheld, and the handheld's
// key number there. Laid out as the handheld's rows are; the letters follow
// their places, so the handheld's layout decides what a key gives, not the
// computer's.
'use strict';

const PHYSICAL_KEYS = {
  // Esc and the chord keys: F1 to F12 stand for chord keys 1 to 12.
  Escape: 1, F1: 2, F2: 3, F3: 4, F4: 5, F5: 6, F6: 7, F7: 8, F8: 9, F9: 10, F10: 11, F11: 12,
  F12: 13,
  // the digits, with Backspace
  Backquote: 102, Digit1: 17, Digit2: 18, Digit3: 19, Digit4: 20, Digit5: 21, Digit6: 22,
  Digit7: 23, Digit8: 24, Digit9: 25, Digit0: 26, Minus: 27, Equal: 28, Backspace: 44,
  // Q W E R T Y, with Delete; Insert stands for the utility key
  Tab: 81, KeyQ: 33, KeyW: 34, KeyE: 35, KeyR: 36, KeyT: 37, KeyY: 38, KeyU: 39, KeyI: 40,
  KeyO: 41, KeyP: 42, BracketLeft: 43, Delete: 121, Insert: 127,
  // A S D F: Caps Lock's place has the AltGr-lock key; Enter
  CapsLock: 120, KeyA: 49, KeyS: 50, KeyD: 51, KeyF: 52, KeyG: 53, KeyH: 54, KeyJ: 55,
  KeyK: 56, KeyL: 57, Semicolon: 58, Quote: 59, Backslash: 60, Enter: 76,
  // Z X C V, the Shift keys and Up; the key beside left Shift stands for
  // the one the handheld has after the minus key
  ShiftLeft: 83, IntlBackslash: 75, KeyZ: 65, KeyX: 66, KeyC: 67, KeyV: 68, KeyB: 69,
  KeyN: 70, KeyM: 71, Comma: 72, Period: 73, Slash: 74, ArrowUp: 90, ShiftRight: 92,
  // the modifiers, the space bar and the arrows: the handheld has one Ctrl
  // and one Alt, and AltGr is its AltGr-lock key held
  ControlLeft: 114, ControlRight: 114, MetaLeft: 113, AltLeft: 101, AltRight: 120, Space: 116,
  ArrowLeft: 105, ArrowDown: 106, ArrowRight: 107,
};

// The key that the handheld gives for a layer's modifiers, for lighting a
// way to type a character: the Shift, Ctrl+Alt (AltGr) or the AltGr lock.
const LAYER_KEYS = {base: [], shift: [83], altGr: [114, 101], lock: [120]};

if (typeof module === 'object' && module.exports)
  module.exports = {PHYSICAL_KEYS, LAYER_KEYS};
