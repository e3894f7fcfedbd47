// The page as a phone app: the network coming and going, the vibration motor, the
// screen's safe areas and portrait. The game asks for each through Module.truckload*
// (app/web/WebMain.cpp); the page only answers and listens.
var truckloadNative = {
  vibrations: 0,   // vibrations handed to the browser
  safeArea: [0, 0, 0, 0],  // CSS pixels in from the left, top, right, bottom edges
  safeAreaVersion: 0       // grows whenever safeArea changes
};
Module['truckloadNative'] = truckloadNative;

// --- the network ---------------------------------------------------------------------------
// The browser's word is the engine's internet reachability: offline, the ad layer's loads
// fail at once and wait for the network, and a rewarded offer shows the no-ad notice;
// online again, the ad layer asks at once.
Module['truckloadOnline'] = function () {
  return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
};
(function () {
  function tell() {
    if (Module['calledRun'] && Module['_truckload_set_online']) Module['_truckload_set_online'](Module['truckloadOnline']());
  }
  window.addEventListener('online', tell);
  window.addEventListener('offline', tell);
})();

// --- haptics -------------------------------------------------------------------------------
// The game asks only while its vibration switch is on. Browsers without a motor (or that
// refuse it before the first touch) simply have no vibrate, or answer false.
Module['truckloadVibrate'] = function (heavy) {
  if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return 0;
  try {
    if (!navigator.vibrate(heavy ? 40 : 15)) return 0;
  } catch (e) {
    return 0;
  }
  truckloadNative.vibrations++;
  return 1;
};

// --- the screen's safe areas ----------------------------------------------------------------
// CSS knows the insets (env(safe-area-inset-*)); a hidden box padded by them tells the script,
// and tells it again whenever they change (rotation, a system bar shown or hidden).
(function () {
  function read() {
    var probe = document.getElementById('safe-area');
    if (!probe || !window.getComputedStyle) return;
    var cs = getComputedStyle(probe);
    var now = [cs.paddingLeft, cs.paddingTop, cs.paddingRight, cs.paddingBottom].map(function (v) {
      var n = parseFloat(v);
      return isFinite(n) && n > 0 ? n : 0;
    });
    var old = truckloadNative.safeArea;
    if (now.some(function (v, i) { return v !== old[i]; })) {
      truckloadNative.safeArea = now;
      truckloadNative.safeAreaVersion++;
    }
  }
  Module['truckloadSafeArea'] = function (side) { return truckloadNative.safeArea[side] || 0; };
  Module['truckloadSafeAreaVersion'] = function () { return truckloadNative.safeAreaVersion; };
  function start() {
    read();
    var probe = document.getElementById('safe-area');
    if (probe && typeof ResizeObserver === 'function') new ResizeObserver(read).observe(probe, { box: 'border-box' });
    window.addEventListener('resize', read);
    window.addEventListener('orientationchange', read);
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();

// --- portrait ---------------------------------------------------------------------------------
// The game is drawn for a phone held upright. Browsers let a page hold the orientation only
// when it fills the screen (installed, or in full screen); elsewhere the canvas follows the
// turn and keeps its portrait shape inside.
(function () {
  function hold() {
    var o = screen.orientation;
    if (!o || typeof o.lock !== 'function') return;
    try {
      var p = o.lock('portrait');
      if (p && p.catch) p.catch(function () { /* not allowed here: the canvas follows instead */ });
    } catch (e) {
      // The same: nothing to hold.
    }
  }
  var app = window.matchMedia && window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)');
  if (app && app.matches) hold();
  document.addEventListener('fullscreenchange', function () { if (document.fullscreenElement) hold(); });
})();
