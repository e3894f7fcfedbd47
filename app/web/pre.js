// The page's side of the game: the saved game in the browser's storage, sound after the
// first touch, a screen that neither scrolls nor zooms, and a small hook for tests.
//
// The saved game: /save in the page's file system mirrors an IndexedDB database (IDBFS).
// It is filled from the browser before main() runs, and copied back after every write
// the game makes (the game calls Module.truckloadSync). When the browser's storage cannot
// be read at start, nothing is ever copied back: the copy would replace a save that may
// still be there with this page's empty one.
var truckloadStorage = {
  busy: false,      // a copy to the browser is under way
  again: false,     // a write came while it was: copy once more when it ends
  syncs: 0,         // copies that reached the browser's storage
  failures: 0,      // copies the browser refused
  loaded: false,    // the save was read from the browser at start
  disabled: false,  // the browser's storage cannot be used on this page
  follower: false,  // another tab of this page keeps the saved game (below)
  lastError: ''
};
Module['truckloadStorage'] = truckloadStorage;

function truckloadNotice(text) {
  var box = document.getElementById('notice');
  if (!box) return;
  var line = document.getElementById('notice-text');
  if (line) line.textContent = text;
  box.hidden = !text;
}

function truckloadStorageFailed(err, when) {
  var why = (err && (err.name || err.message)) ? String(err.name || err.message) : String(err);
  truckloadStorage.lastError = why;
  truckloadNotice(when === 'load'
    ? 'Your saved game cannot be opened in this browser (' + why + '). You can play, but progress will not be kept.'
    : 'Your progress could not be saved: the browser\'s storage is full or blocked (' + why + '). It will be kept while this page stays open.');
  try {
    if (Module['calledRun']) Module['ccall']('truckload_storage_failed', null, ['string'], [why]);
  } catch (e) {
    // The notice on the page is what counts.
  }
}

Module['truckloadSync'] = function () {
  var st = truckloadStorage;
  if (st.disabled || st.follower) return;
  if (st.busy) { st.again = true; return; }
  st.busy = true;
  st.again = false;
  var finished = false;
  function done(err) {
    if (finished) return;
    finished = true;
    st.busy = false;
    if (err) {
      st.failures++;
      truckloadStorageFailed(err, 'save');
    } else {
      st.syncs++;
      // A later copy that went through makes good what an earlier one could not.
      if (st.failures > 0 && !st.again) truckloadNotice('');
    }
    if (st.again) Module['truckloadSync']();
  }
  // A browser that throws inside its storage's callbacks never answers: after a while the
  // copy counts as failed, so the next write tries again instead of waiting for ever.
  setTimeout(function () { done(new Error('the storage did not answer')); }, 10000);
  try { FS.syncfs(false, done); } catch (e) { done(e); }
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var st = truckloadStorage;
  FS.mkdir('/save');
  try {
    if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
    FS.mount(IDBFS, {}, '/save');
  } catch (e) {
    st.disabled = true;
    truckloadStorageFailed(e, 'load');
    return;
  }
  addRunDependency('truckload-save');
  var finished = false;
  function done(err) {
    if (finished) return;
    finished = true;
    if (err) {
      st.disabled = true;
      truckloadStorageFailed(err, 'load');
    } else {
      st.loaded = true;
    }
    removeRunDependency('truckload-save');
  }
  try { FS.syncfs(true, done); } catch (e) { done(e); }
  // A storage that never answers must not keep the game from starting.
  setTimeout(function () { done(new Error('the storage did not answer')); }, 5000);
});

// --- One tab keeps the saved game ------------------------------------------------------
// Every tab of the page has its own copy of the save in memory, and a copy out to the
// browser's storage writes the whole file: a second tab would put its copy over the first
// one's progress. So one tab at a time keeps the save: the first to hold the browser's
// lock "truckload-save", for as long as it is open. A tab that finds the lock held plays on
// its own copy, writes nothing, and says so. (Merging the two copies key by key was the
// other way; it would pair one tab's lives with the other's countdown, or its level with
// the other's coins, a state neither tab saved.) A reload releases the lock a moment after
// the new page asks for it, so the ask is repeated for a second before giving up. Where the
// browser has no such lock (a page not served from a secure origin) the tabs ask each
// other over a broadcast channel instead.
var truckloadWriterLock = 'truckload-save';

function truckloadBecomeFollower() {
  truckloadStorage.follower = true;
  truckloadNotice('This game is open in another tab, which keeps your saved game. ' +
                  'Progress made in this tab will not be kept: close it, or close the other tab and reload this one.');
}

function truckloadClaimSave(then) {
  var called = false;
  function done() { if (!called) { called = true; then(); } }
  var locks = typeof navigator !== 'undefined' && navigator.locks;
  if (locks && locks.request) {
    var tries = 0;
    (function ask() {
      locks.request(truckloadWriterLock, { ifAvailable: true }, function (lock) {
        if (!lock) {
          if (++tries < 10) { setTimeout(ask, 100); return; }
          truckloadBecomeFollower();
          done();
          return;
        }
        done();
        return new Promise(function () {});  // held until the page goes away
      })['catch'](function () { done(); });
    })();
    return;
  }
  if (typeof BroadcastChannel === 'undefined') { done(); return; }
  var channel = new BroadcastChannel(truckloadWriterLock);
  var answered = false;
  channel.onmessage = function (e) {
    if (e.data === 'held' && !answered) {
      answered = true;
      truckloadBecomeFollower();
      done();
    } else if (e.data === 'ask' && answered && !truckloadStorage.follower) {
      channel.postMessage('held');
    }
  };
  channel.postMessage('ask');
  setTimeout(function () { if (!answered) { answered = true; done(); } }, 300);
}

Module['preRun'].push(function () {
  addRunDependency('truckload-writer');
  truckloadClaimSave(function () { removeRunDependency('truckload-writer'); });
});
// --- end of one tab keeps the saved game ------------------------------------------------

// Browsers start sound only from a user's gesture: the first touch, click or key.
(function () {
  function resume() {
    var sdl = Module['SDL2'];
    var ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state !== 'running' && ctx.resume) ctx.resume();
  }
  ['touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (t) {
    document.addEventListener(t, resume, { capture: true, passive: true });
  });
})();

// The page is the game's screen: no scrolling, no pinch or double-tap zoom, no menu.
(function () {
  function stop(e) { if (e.cancelable) e.preventDefault(); }
  document.addEventListener('touchmove', stop, { passive: false });
  document.addEventListener('gesturestart', stop, { passive: false });
  document.addEventListener('dblclick', stop, { passive: false });
  document.addEventListener('contextmenu', stop, { passive: false });
})();

// A denser or sparser screen (the page moved to another display, or the browser's zoom)
// changes no size, so the browser sends no resize; the canvas must still follow it.
(function watchPixelRatio() {
  if (!window.matchMedia) return;
  var query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
  var changed = function () {
    query.removeEventListener('change', changed);
    window.dispatchEvent(new Event('resize'));
    watchPixelRatio();
  };
  query.addEventListener('change', changed);
})();

// A last copy when the page is hidden or left, for a write still on its way.
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden' && Module['calledRun']) Module['truckloadSync']();
});

// The test hook: the game's state as the page sees it.
window['truckload'] = {
  state: function () {
    if (!Module['calledRun'] || !Module['_truckload_state']) return null;
    return JSON.parse(UTF8ToString(Module['_truckload_state']()));
  },
  storage: truckloadStorage,
  saved: function () { return !truckloadStorage.busy && !truckloadStorage.again; }
};
