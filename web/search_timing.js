// What the timing prints is kept for whoever reads the page (the browser checks do).
Module.print = function (text) {
  (window.searchTiming = window.searchTiming || []).push(text);
  console.log(text);
};
