// The game's calls into its page; the page itself is web/page.js.
mergeInto(LibraryManager.library, {
  bg_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.sleep(ms, wakeUp);
    });
  },
  bg_picture: function (indices, cells) {
    Module.page.picture(indices, cells);
  },
  bg_tone: function (frequency, units, startMs, endMs, nowMs) {
    Module.page.tone(frequency, units, startMs, endMs, nowMs);
  },
  bg_local_time: function (text, size) {
    stringToUTF8(Module.page.localTime(), text, size);
  },
  bg_graphics_screen: function (on) {
    Module.page.graphicsScreen(on);
  },
  bg_polled: function (gotKey) {
    Module.page.polled(gotKey);
  },
  bg_tap_typed: function () {
    Module.page.tapTyped();
  },
  bg_ended: function (status) {
    Module.page.ended(status);
  },
  bg_journal_size: function () {
    var text = Module.page.journal.stored();
    return text === null ? -1 : lengthBytesUTF8(text);
  },
  bg_journal_read: function (text, size) {
    stringToUTF8(Module.page.journal.stored() || '', text, size);
  },
  bg_journal_begin: function (continuing) {
    Module.page.journal.begin(continuing);
  },
  bg_journal_write: function (text, size) {
    Module.page.journal.write(UTF8ToString(text, size));
  },
  bg_notice: function (text) {
    Module.page.notice(UTF8ToString(text));
  },
});
