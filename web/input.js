// The page's other ways to play: taps and clicks on the picture, the on-screen keys and a
// gamepad. Each of them types the game's own keys through the page's keyboard path, so the
// game and its journal never learn what typed them.
(function () {
  'use strict';
  var W = 320, H = 200;
  var KEYS_KEY = 'backgammon-keys';  // whether the on-screen keys show, once chosen
  var QUIT_ASKS_MS = 4000;           // how long the on-screen Q waits for its second tap

  var $ = function (id) { return document.getElementById(id); };
  var stage = $('stage'), canvas = $('screen'), keysButton = $('keys');
  var quitKey = document.querySelector('#actions [data-key="Q"]');
  var page = Module.page, state = window.backgammon;
  state.taps = 0;        // taps and clicks handed to the game
  state.tapsTyped = 0;   // taps whose keys the game has taken to the last
  state.screenKeys = 0;  // on-screen keys typed
  state.padKeys = 0;     // gamepad buttons typed
  state.padPolls = 0;    // looks at the gamepads

  // ---- the on-screen keys ----
  // They show on a touch screen, and wherever the player asks for them.
  var keysOn = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  try {
    var chosen = localStorage.getItem(KEYS_KEY);
    if (chosen === 'on' || chosen === 'off') keysOn = chosen === 'on';
  } catch (e) { }

  function showKeys() {
    stage.classList.toggle('keys', keysOn);
    keysButton.textContent = keysOn ? 'Keys: on' : 'Keys: off';
    keysButton.setAttribute('aria-pressed', keysOn ? 'true' : 'false');
  }
  keysButton.addEventListener('mousedown', function (e) { e.preventDefault(); });
  keysButton.addEventListener('click', function () {
    keysOn = !keysOn;
    try { localStorage.setItem(KEYS_KEY, keysOn ? 'on' : 'off'); } catch (e) { }
    showKeys();
  });
  showKeys();

  // Q ends the game at a touch, so the on-screen Q asks once: a second tap types it.
  var quitTimer = 0;
  function quitAsked() { return quitKey.classList.contains('asking'); }
  function stopAsking() {
    clearTimeout(quitTimer);
    quitKey.classList.remove('asking');
    quitKey.textContent = 'Q';
  }
  function askQuit() {
    quitKey.classList.add('asking');
    quitKey.textContent = 'Quit?';
    quitTimer = setTimeout(stopAsking, QUIT_ASKS_MS);
  }

  Array.prototype.forEach.call(document.querySelectorAll('.pad button'), function (button) {
    button.addEventListener('mousedown', function (e) { e.preventDefault(); });
    button.addEventListener('click', function () {
      page.startSound();
      var key = button.getAttribute('data-key');
      if (key === 'Q' && !quitAsked()) {
        askQuit();
        return;
      }
      stopAsking();
      if (page.giveKey(key, 0)) ++state.screenKeys;
    });
  });

  // ---- taps and clicks on the picture ----
  // The picture's pixel under the pointer, at whatever size the canvas is shown.
  function picturePoint(e) {
    var r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return null;
    var x = Math.floor((e.clientX - r.left) * W / r.width);
    var y = Math.floor((e.clientY - r.top) * H / r.height);
    return [Math.min(W - 1, Math.max(0, x)), Math.min(H - 1, Math.max(0, y))];
  }

  page.tapTyped = function () { ++state.tapsTyped; };

  canvas.addEventListener('pointerdown', function (e) {
    if (!e.isPrimary || e.button !== 0) return;
    e.preventDefault();
    page.startSound();
    stopAsking();
    var at = picturePoint(e);
    if (!at || state.ended || !Module.calledRun || !Module._bg_tap) return;
    if (Module._bg_tap(at[0], at[1])) {
      ++state.taps;
      page.wakeGame();
    }
  });
  // No long-press menu, no dragging of the picture.
  stage.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  canvas.addEventListener('dragstart', function (e) { e.preventDefault(); });

  // ---- a gamepad ----
  // The standard layout's buttons, as the window maps them: the d-pad is the arrows, A the
  // space bar, Y yes, B no, Back (Select) Q.
  var PAD = [[12, 'ArrowUp'], [13, 'ArrowDown'], [14, 'ArrowLeft'], [15, 'ArrowRight'],
             [0, ' '], [3, 'Y'], [1, 'N'], [8, 'Q']];
  var held = {};       // per pad: the mapped buttons down at the last look
  var looking = false;

  function pressed(button) {
    return !!button && (typeof button === 'object' ? button.pressed : button > 0.5);
  }

  // Looked at once a display frame, and only while a pad is connected.
  function lookAtPads() {
    looking = false;
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    ++state.padPolls;
    var any = false;
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || pad.connected === false) {
        delete held[i];
        continue;
      }
      any = true;
      var before = held[i] || {}, now = {};
      for (var k = 0; k < PAD.length; ++k) {
        var down = pressed(pad.buttons[PAD[k][0]]);
        now[PAD[k][0]] = down;
        if (down && !before[PAD[k][0]]) {
          page.startSound();
          stopAsking();
          if (page.giveKey(PAD[k][1], 0)) ++state.padKeys;
        }
      }
      held[i] = now;
    }
    if (any) lookSoon();
  }
  function lookSoon() {
    if (looking) return;
    looking = true;
    requestAnimationFrame(lookAtPads);
  }
  window.addEventListener('gamepadconnected', lookSoon);
})();
