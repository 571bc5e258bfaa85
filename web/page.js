// The page around the game: the canvas, the keys, the sound, the clock and the controls.
// The game runs as the page's Module; its waits come here (sleep) and hand the page its turn.
(function () {
  'use strict';
  var W = 320, H = 200;
  var PALETTE = [[0x00, 0x00, 0x00], [0x00, 0xAA, 0xAA], [0xAA, 0x00, 0xAA], [0xAA, 0xAA, 0xAA]];
  var VOLUME = 0.12;
  var SOUND_KEY = 'backgammon-sound';
  var JOURNAL_KEY = 'backgammon-journal';  // the latest session, to go on with after a reload
  var JOURNAL_LIMIT = 1 << 20;             // characters: hours of play

  var $ = function (id) { return document.getElementById(id); };
  var stage = $('stage'), view = $('view'), canvas = $('screen'), endedPanel = $('ended'), problem = $('problem');
  var soundButton = $('sound'), fullscreenButton = $('fullscreen'), saveButton = $('save');
  var againButton = $('again'), noticeLine = $('notice');

  // What the tests and the curious can look at.
  var state = window.backgammon = {
    tones: [],        // every tone the game asked for, in order
    presents: 0,      // pictures put on the canvas
    audio: null,      // the audio context, once a gesture has made it
    firstFrame: null, // page clock (ms since navigation) of the first one
    ended: false,
    problem: null,
    notice: null,     // the line about a stored session that could not be continued
    runs: 0,
    keysTaken: 0,     // polls that found a key
    emptyPolls: 0,    // polls that found none
  };

  // ---- the picture ----
  var context = canvas.getContext('2d', { alpha: false });
  var image = context.createImageData(W, H);
  var pixels = new Uint32Array(image.data.buffer);
  var colours = PALETTE.map(function (c) {
    return ((0xFF << 24) | (c[2] << 16) | (c[1] << 8) | c[0]) >>> 0;  // RGBA bytes in memory
  });
  var pictureAt = 0, cellsAt = 0, framePending = false;
  var CELL = 8, COLUMNS = W / CELL, ROWS = H / CELL;

  // The game's picture changed: draw it at the next display frame, the latest one only.
  function picture(indices, cells) {
    pictureAt = indices;
    cellsAt = cells;
    if (!framePending) {
      framePending = true;
      requestAnimationFrame(present);
    }
  }

  // Only the 8 x 8 cells that changed are converted and put on the canvas, as rectangles:
  // each row's runs of changed cells, a run joined to the one above when it is as wide.
  function present() {
    framePending = false;
    var cells = HEAPU8.subarray(cellsAt, cellsAt + COLUMNS * ROWS);
    var from = HEAPU8.subarray(pictureAt, pictureAt + W * H);
    var open = [];  // the rectangles that may still grow downwards: [x0, x1, top row]
    for (var row = 0; row <= ROWS; ++row) {
      var runs = [];
      for (var x = 0; row < ROWS && x < COLUMNS; ++x) {
        if (!cells[row * COLUMNS + x]) continue;
        var x1 = x;
        while (x1 + 1 < COLUMNS && cells[row * COLUMNS + x1 + 1]) ++x1;
        runs.push([x, x1, row]);
        x = x1;
      }
      open.forEach(function (r) {
        var same = runs.findIndex(function (n) { return n[0] === r[0] && n[1] === r[1]; });
        if (same >= 0) {
          runs[same] = r;
          return;
        }
        draw(from, r[0] * CELL, r[2] * CELL, (r[1] + 1 - r[0]) * CELL, (row - r[2]) * CELL);
      });
      open = runs;
    }
    cells.fill(0);
    if (state.firstFrame === null) state.firstFrame = performance.now();
    ++state.presents;
  }

  function draw(from, x, y, w, h) {
    for (var j = y; j < y + h; ++j)
      for (var i = j * W + x, end = i + w; i < end; ++i) pixels[i] = colours[from[i] & 3];
    context.putImageData(image, 0, 0, x, y, w, h);
  }

  // 4:3, every picture row the same whole number of device pixel rows, centred on black, in
  // the room the on-screen keys leave.
  function relayout() {
    var ratio = window.devicePixelRatio || 1;
    var across = view.clientWidth * ratio, down = view.clientHeight * ratio;
    var rows = Math.floor(down / H);
    while (rows > 0 && Math.round(rows * H * 4 / 3) > across) --rows;
    var h, w;
    if (rows > 0) {
      h = rows * H;
      w = Math.round(h * 4 / 3);
    } else {
      // Smaller than the picture: whole rows are impossible, so just fit it.
      h = Math.max(1, Math.min(down, across * 3 / 4));
      w = h * 4 / 3;
    }
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
  }
  window.addEventListener('resize', relayout);
  document.addEventListener('fullscreenchange', relayout);
  if (window.ResizeObserver) new ResizeObserver(relayout).observe(view);
  relayout();

  // ---- waiting ----
  // A wait of no time still lets the page's events and frames run: a task, not a promise.
  var channel = new MessageChannel(), soon = [];
  channel.port1.onmessage = function () {
    var f = soon.shift();
    if (f) f();
  };
  var wakeOnKey = null;

  // The game waits until ms from now or until a key, whichever is first.
  function sleep(ms, wakeUp) {
    var done = false, timer = 0;
    function finish() {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (wakeOnKey === finish) wakeOnKey = null;
      wakeUp();
    }
    if (ms < 0) {
      // Until the key: nothing else can change while the game waits at a still prompt.
    } else if (ms > 0) {
      timer = setTimeout(finish, Math.ceil(ms));  // whole milliseconds, never early
    } else {
      soon.push(finish);
      channel.port2.postMessage(0);
    }
    wakeOnKey = finish;
  }

  // ---- keys ----
  // The key's name goes to the game through a buffer of its own: called while the game
  // waits, ccall answers with a promise, and every key would look like one of the game's.
  var KEY_NAME_SIZE = 64;
  var keyName = 0;
  function gameTakes(key, held) {
    if (!keyName) keyName = Module._malloc(KEY_NAME_SIZE);
    stringToUTF8(key, keyName, KEY_NAME_SIZE);
    return Module._bg_key(keyName, held) !== 0;
  }

  // A key waits for the game now: a wait that a key ends ends at once.
  function wakeGame() {
    if (wakeOnKey) {
      var wakeNow = wakeOnKey;
      wakeOnKey = null;
      Promise.resolve().then(wakeNow);
    }
  }

  // Every key the page types goes this way, whatever typed it (the keyboard, the on-screen
  // keys, a gamepad): true when it is one of the game's keys.
  function giveKey(key, held) {
    if (state.ended || !Module.calledRun) return false;
    if (!gameTakes(key, held)) return false;
    wakeGame();
    return true;
  }

  window.addEventListener('keydown', function (e) {
    startSound();
    var held = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
    if (giveKey(e.key, held)) e.preventDefault();
  }, true);

  // ---- sound ----
  // A running audio context keeps two audio threads busy even in silence: once the last
  // tone has ended it rests, and a key or the next tone wakes it.
  var REST_AFTER_MS = 500;  // of silence after the last tone or key
  var audio = null, master = null;
  var runOffset = 0;  // audio clock minus the program's clock, in seconds, for the run sounding
  var audioEnd = 0;   // when the last scheduled tone ends on the audio clock
  var resting = false, waking = false, restTimer = 0;
  var soundOn = true;
  try { soundOn = localStorage.getItem(SOUND_KEY) !== 'off'; } catch (e) { }

  // Browsers start audio only after a person's gesture: the first key or click. Each key
  // wakes the audio too, so that it runs again by the time the game answers with a tone.
  function startSound() {
    if (!audio) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch (e) {
        return;
      }
      state.audio = audio;
      master = audio.createGain();
      master.gain.value = soundOn ? VOLUME : 0;
      master.connect(audio.destination);
    }
    wake();
    restSoon();
  }

  function wake() {
    if (!soundOn || (audio.state === 'running' && !resting) || waking) return;
    waking = true;
    resting = false;
    audio.resume().then(audioStarted, function () { waking = false; });
  }

  function restSoon() {
    clearTimeout(restTimer);
    var left = Math.max(0, audioEnd - audio.currentTime) * 1000;
    restTimer = setTimeout(rest, left + REST_AFTER_MS);
  }

  function rest() {
    if (waking || waiting.length || resting) return;
    if (audio.currentTime < audioEnd) return restSoon();
    resting = true;
    audio.suspend();
  }

  // A tone of the schedule: it sounds from start to end on the program's clock. A run of
  // tones keeps one offset to the audio clock, so the tones follow each other exactly.
  var programOrigin = 0;  // the page's clock when the program's clock read zero, in ms
  var waiting = [];       // tones asked for while the audio was starting or resting

  function tone(frequency, units, startMs, endMs, nowMs) {
    var entry = { frequency: frequency, units: units, start: startMs, end: endMs, asked: nowMs,
                  audioStart: null, late: null, whole: null };
    if (state.tones.length < 100000) state.tones.push(entry);
    programOrigin = performance.now() - nowMs;
    if (!audio || !soundOn) return;
    if (audio.state === 'running' && !resting && !waking) {
      sound(entry, nowMs);
      restSoon();
    } else {
      if (waiting.length < 64) waiting.push(entry);
      wake();
    }
  }

  // A run starts at once, and whole: one asked while the audio woke starts when it is
  // awake rather than losing its beginning. The page's clock reads entry.late
  // milliseconds past the tone's start on the program's clock when it starts to sound.
  function sound(entry, nowMs) {
    var t = audio.currentTime, latency = audio.baseLatency || 0.01;
    if (audioEnd <= t) runOffset = t + latency - Math.min(nowMs, entry.start) / 1000;
    var from = entry.start / 1000 + runOffset, to = entry.end / 1000 + runOffset;
    if (to <= t) return;
    var oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = entry.frequency;
    oscillator.connect(master);
    oscillator.start(Math.max(from, t));
    oscillator.stop(to);
    audioEnd = to;
    entry.audioStart = from;
    entry.whole = from >= t;
    entry.late = nowMs - entry.start + (Math.max(from, t) - t - latency) * 1000;
  }

  // The tones asked for while the audio woke (the first key starts it, and the game rolls
  // its dice at once) sound now, one run after the other.
  function audioStarted() {
    waking = false;
    if (audio.state !== 'running' || resting) return;
    var nowMs = performance.now() - programOrigin;
    var pending = waiting;
    waiting = [];
    pending.forEach(function (entry) { if (soundOn) sound(entry, nowMs); });
    restSoon();
  }

  function showSound() {
    soundButton.textContent = soundOn ? 'Sound: on' : 'Sound: off';
    soundButton.setAttribute('aria-pressed', soundOn ? 'true' : 'false');
  }
  soundButton.addEventListener('click', function () {
    soundOn = !soundOn;
    try { localStorage.setItem(SOUND_KEY, soundOn ? 'on' : 'off'); } catch (e) { }
    startSound();
    if (master) master.gain.setValueAtTime(soundOn ? VOLUME : 0, audio.currentTime);
    showSound();
  });
  showSound();

  // ---- the clock ----
  var query = new URLSearchParams(location.search);
  var fixedTime = query.get('time'), fixedDate = query.get('date');
  var two = function (n) { return (n < 10 ? '0' : '') + n; };

  function validTime(t) {
    var m = /^(\d\d):(\d\d):(\d\d)$/.exec(t);
    return !!m && +m[1] <= 23 && +m[2] <= 59 && +m[3] <= 59;
  }
  function validDate(d) {
    var m = /^(\d\d)-(\d\d)-(\d\d\d\d)$/.exec(d);
    if (!m) return false;
    var month = +m[1], day = +m[2], year = +m[3];
    if (month < 1 || month > 12 || day < 1) return false;
    var leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
    var days = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
    return day <= days[month - 1];
  }
  if (fixedTime !== null && !validTime(fixedTime))
    state.problem = "time= wants HH:MM:SS (00:00:00 to 23:59:59), not '" + fixedTime + "'";
  else if (fixedDate !== null && !validDate(fixedDate))
    state.problem = "date= wants a real date as MM-DD-YYYY, not '" + fixedDate + "'";

  function localTime() {
    var now = new Date();
    var time = fixedTime !== null ? fixedTime
      : two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds());
    var date = fixedDate !== null ? fixedDate
      : two(now.getMonth() + 1) + '-' + two(now.getDate()) + '-' + now.getFullYear();
    return time + ' ' + date;
  }

  // ---- the controls ----
  // Clicking a control leaves the keys with the game: no control takes the focus.
  [soundButton, fullscreenButton, saveButton].forEach(function (b) {
    b.addEventListener('mousedown', function (e) { e.preventDefault(); });
  });

  fullscreenButton.addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  });
  stage.addEventListener('pointerdown', startSound);

  saveButton.addEventListener('click', function () {
    canvas.toBlob(function (blob) {
      if (!blob) return;
      var now = new Date();
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'backgammon-' + now.getFullYear() + '-' + two(now.getMonth() + 1) + '-' +
        two(now.getDate()) + '-' + two(now.getHours()) + two(now.getMinutes()) +
        two(now.getSeconds()) + '.png';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }, 'image/png');
  });

  // ---- start and end ----
  function graphicsScreen(on) {
    canvas.hidden = !on;
  }

  function ended() {
    state.ended = true;
    canvas.hidden = true;
    endedPanel.hidden = false;
    againButton.focus();
  }

  function play() {
    state.ended = false;
    endedPanel.hidden = true;
    noticeLine.hidden = true;
    state.notice = null;
    canvas.hidden = false;
    ++state.runs;
    Module.callMain([]);
  }
  againButton.addEventListener('click', function () {
    startSound();
    play();
  });

  function fail(text) {
    state.problem = text;
    problem.textContent = text;
    problem.hidden = false;
    canvas.hidden = true;
  }

  // ---- the journal ----
  // The session as the game records it, stored whole at every line the game writes, so a
  // reload or a closed tab loses at most the polls since the last one. ?journal=0 keeps
  // none.
  var journalOn = query.get('journal') !== '0';
  var recording = null;  // the session stored so far, null when nothing is stored

  function storedJournal() {
    if (!journalOn) return null;
    try { return localStorage.getItem(JOURNAL_KEY); } catch (e) { return null; }
  }
  function stopRecording(why) {
    recording = null;
    try { localStorage.removeItem(JOURNAL_KEY); } catch (e) { }
    console.warn('backgammon: ' + why + '; a reload will begin a new game');
  }
  function beginJournal(continuing) {
    if (!journalOn) return;
    recording = continuing ? storedJournal() || '' : '';
    if (!continuing) writeJournal('');
  }
  function writeJournal(text) {
    if (recording === null) return;
    recording += text;
    if (recording.length > JOURNAL_LIMIT) {
      stopRecording('the session is too long to keep');
      return;
    }
    try {
      localStorage.setItem(JOURNAL_KEY, recording);
    } catch (e) {
      stopRecording('the page cannot keep the session (' + e.name + ')');
    }
  }

  function notice(text) {
    state.notice = text;
    noticeLine.textContent = text;
    noticeLine.hidden = false;
  }

  function polled(gotKey) {
    if (gotKey) ++state.keysTaken;
    else ++state.emptyPolls;
  }

  Module.page = {
    sleep: sleep, picture: picture, tone: tone, localTime: localTime,
    graphicsScreen: graphicsScreen, ended: ended, polled: polled, notice: notice,
    giveKey: giveKey, wakeGame: wakeGame, startSound: startSound,
    journal: { stored: storedJournal, begin: beginJournal, write: writeJournal },
  };
  Module.noInitialRun = true;
  Module.onRuntimeInitialized = function () {
    if (state.problem) fail(state.problem);
    else play();
  };
  Module.onAbort = function (what) {
    fail('The game stopped: ' + what);
  };
  Module.print = function (text) { console.log(text); };
  Module.printErr = function (text) { console.warn(text); };
})();
