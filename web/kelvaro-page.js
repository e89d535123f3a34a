// The page's side of the game: query options to command-line options, one tab at a time,
// the data folder on IndexedDB, the loading bar, touch and keys kept from the browser's own
// gestures, audio started by the first gesture, and window.kelvaro for tests and tools.
"use strict";
(function () {
  const overlay = document.getElementById("overlay");
  const barFill = document.getElementById("bar-fill");
  const statusLine = document.getElementById("status");
  const canvas = document.getElementById("canvas");
  const DATA_DIR = "/data";

  const kelvaro = (window.kelvaro = {
    state: "loading",        // loading, running, refused, failed
    error: "",
    startedAt: performance.now(),
    firstFrameMs: null,      // from navigation start to the first drawn frame
    frames: 0,
    frameMs: [],             // the last frames' own times (set kelvaro.keepFrameTimes = n)
    keepFrameTimes: 0,
    module: null,
    // The --summary object of the running game (score, best, fruits, drops, ...).
    summary() {
      if (!kelvaro.module) return null;
      return JSON.parse(kelvaro.module.ccall("kelvaro_summary", "string", [], []));
    },
    // Writes the data folder to IndexedDB now; resolves when done.
    flush() {
      const m = kelvaro.module;
      if (!m) return Promise.resolve();
      m._kelvaro_web_page_hidden();
      return new Promise((resolve) => {
        const wait = () => (m.kelvaroStore && m.kelvaroStore.busy ? setTimeout(wait, 10) : resolve());
        wait();
      });
    },
  });

  function show(text, fraction) {
    statusLine.textContent = text;
    if (fraction !== undefined) barFill.style.width = Math.round(fraction * 100) + "%";
  }
  function fail(state, text) {
    kelvaro.state = state;
    kelvaro.error = text;
    overlay.classList.remove("gone");
    document.getElementById("bar").style.display = "none";
    show(text);
  }

  // --- Query options (?seed=7&lang=th&scene=demo&config=URL) -------------------------------
  const FLAGS = {
    seed: "--seed", lang: "--lang", scene: "--scene", "fixed-dt": "--fixed-dt", size: "--size",
    "clock-offset-hours": "--clock-offset-hours",
  };
  const SWITCHES = { autoplay: "--autoplay", log: "--log", verbose: "--verbose" };
  function commandLine(query) {
    const args = [];
    let config = null;
    for (const [key, value] of query) {
      if (key in FLAGS) args.push(FLAGS[key], value);
      else if (key in SWITCHES) { if (value !== "0" && value !== "false") args.push(SWITCHES[key]); }
      else if (key === "config") config = value;
      else throw new Error('unknown option "' + key + '" in the address');
    }
    return { args, config };
  }

  // --- Keep the browser's own gestures off the game -------------------------------------------
  const stop = (e) => e.preventDefault();
  document.addEventListener("touchmove", stop, { passive: false });
  document.addEventListener("gesturestart", stop);
  document.addEventListener("contextmenu", stop);
  document.addEventListener("dblclick", stop);
  document.addEventListener("selectstart", stop);

  // Browsers start sound only after a gesture: the first touch, click or key resumes it.
  function resumeAudio() {
    const m = kelvaro.module;
    const context = m && m.SDL2 && m.SDL2.audioContext;
    if (context && context.state === "suspended") context.resume();
  }
  for (const type of ["pointerdown", "touchend", "keydown"]) document.addEventListener(type, resumeAudio, true);

  // --- Start ------------------------------------------------------------------------------
  async function start() {
    let options;
    try {
      options = commandLine(new URLSearchParams(window.location.search));
    } catch (e) {
      fail("failed", String(e.message || e));
      return;
    }
    let configText = null;
    if (options.config) {
      try {
        const answer = await fetch(options.config, { cache: "no-store" });
        if (!answer.ok) throw new Error("HTTP " + answer.status);
        configText = await answer.text();
        if (configText.length > 1 << 20) throw new Error("larger than 1 MiB");
      } catch (e) {
        fail("failed", "The configuration " + options.config + " cannot be read: " + (e.message || e));
        return;
      }
    }
    show("Loading…", 0.02);
    const script = document.createElement("script");
    script.src = "kelvaro.js";
    script.onerror = () => fail("failed", "The game's files cannot be loaded.");
    script.onload = () => boot(options, configText);
    document.body.appendChild(script);
  }

  function boot(options, configText) {
    let total = 0;
    const config = {
      canvas,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      // "Downloading data... (12/345)" while the package arrives.
      setStatus(text) {
        const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
        if (m) show("Loading…", 0.05 + 0.85 * (Number(m[1]) / Number(m[2])));
      },
      monitorRunDependencies(left) {
        total = Math.max(total, left);
        if (left === 0) show("Starting…", 0.95);
      },
      preRun: [
        (m) => {
          // The data folder lives in IndexedDB: read back before the game starts.
          m.FS.mkdir(DATA_DIR);
          m.FS.mount(m.IDBFS, {}, DATA_DIR);
          m.addRunDependency("kelvaro-data");
          m.FS.syncfs(true, (error) => {
            if (error) console.error("kelvaro: cannot read the data folder from IndexedDB: " + error);
            m.removeRunDependency("kelvaro-data");
          });
        },
      ],
      onGameFailed: (text) => fail("failed", "The game cannot start: " + text),
      onGameStarted() {
        kelvaro.state = "running";
        overlay.classList.add("gone");
        canvas.focus();
      },
      onFrame(ms) {
        kelvaro.frames++;
        if (kelvaro.firstFrameMs === null) kelvaro.firstFrameMs = performance.now();
        if (kelvaro.keepFrameTimes > 0) {
          kelvaro.frameMs.push(ms);
          if (kelvaro.frameMs.length > kelvaro.keepFrameTimes) kelvaro.frameMs.shift();
        }
      },
    };
    window.KelvaroModule(config).then((m) => {
      kelvaro.module = m;
      const args = options.args.slice();
      if (configText !== null) {
        m.FS.writeFile("/tmp/kelvaro-config.json", configText);
        args.push("--config", "/tmp/kelvaro-config.json");
      }
      try {
        m.callMain(args);
      } catch (e) {
        if (kelvaro.state === "loading") fail("failed", "The game stopped: " + (e.message || e));
      }
    }, (e) => fail("failed", "The game cannot start: " + (e.message || e)));
  }

  // One tab at a time owns the data folder, as one process does on a desktop: a second tab
  // says so and starts nothing (it would overwrite the other's reports and settings).
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request("kelvaro-data-folder", { ifAvailable: true }, (lock) => {
      if (!lock) {
        fail("refused", "Kelvaro is already open in another tab or window. Close it there to play here.");
        return undefined;
      }
      start();
      return new Promise(() => {}); // held for the page's life
    });
  } else {
    console.warn("kelvaro: this browser has no Web Locks; a second tab is not refused");
    start();
  }
})();
