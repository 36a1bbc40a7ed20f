// Before the program starts (a pre-js of the browser build): the home folder mounted on
// IndexedDB and its files read back, the program starting once they are. The kept files
// belong to one tab at a time, the one holding the Web Locks API's lock on them: another
// tab of the same site reads them but keeps nothing, so that two tabs never overwrite
// each other's files. Nothing under node, where replays keep nothing.
(function () {
  "use strict";
  if (typeof indexedDB == "undefined") return;
  Module.preRun = typeof Module.preRun == "function" ? [Module.preRun] : Module.preRun || [];
  Module.preRun.push(function () {
    var home = "/home/web_user";
    FS.mkdirTree(home);
    FS.mount(IDBFS, {}, home);
    addRunDependency("kept files");
    var read = function () {
      FS.syncfs(true, function (error) {
        if (error) Module.keptFilesProblem = "cannot read the saved files in the browser: " + error;
        removeRunDependency("kept files");
      });
    };
    // Without the API (an old browser, or a page not served over https) tabs share as before.
    if (!(typeof navigator == "object" && navigator.locks && navigator.locks.request)) {
      Module.keptFilesOwned = true;
      read();
      return;
    }
    navigator.locks.request("kept files", { ifAvailable: true }, function (lock) {
      Module.keptFilesOwned = !!lock;
      read();
      if (!lock) {
        if (Module.onKeptFilesElsewhere) Module.onKeptFilesElsewhere();
        return undefined;
      }
      // Held as long as the page lives.
      return new Promise(function () {});
    });
  });
})();
