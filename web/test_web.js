// The web page in a real browser: headless Chromium (Debian's, driven by
// playwright-core) opens the page from a server on the loopback address,
// and each case boots the page's PC and plays keys to TARVO.COM as a user
// types them, reading the screen from the emulator's video memory (not
// the page's text) and files from its floppy.
//
// Usage: node web/test_web.js SITE SIM_BANNER OUT
//   SITE        the page's folder (scripts/web.sh --build-only)
//   SIM_BANNER  the simulated host's banner screen (tarvo_sim_screen)
//   OUT         where the screenshot and the floppies go
// One line a check, "ok: CASE: what" or "FAIL: CASE: what: why", and
// "measure: ..." lines that pass or fail nothing. CHROMIUM names the
// browser (chromium on PATH by default).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { chromium } = require("playwright-core");
const { serve } = require("./serve.js");

const [site, simBannerFile, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: node web/test_web.js SITE SIM_BANNER OUT");
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

// A zone with a half-hour offset and no summer time: a clock left on UTC
// is off by 5:30.
const ZONE = "Asia/Kolkata";
const KEY_GAP = 60;  // ms between keys, as a quick typist
const WAIT_MS = 40000;
const PROMPT = "A:\\>";
const TITLE = "Tarvo Timed Event Program";
const TICKS_PER_SECOND = 1193182 / 65536;

let failed = 0;
function check(name, ok, what, why = "") {
  if (ok) {
    console.log(`ok: ${name}: ${what}`);
  } else {
    failed++;
    console.log(`FAIL: ${name}: ${what}${why ? `: ${why}` : ""}`);
  }
}

function clockText(seconds) {
  seconds = Math.floor(seconds) % 86400;
  const two = (n) => String(n).padStart(2, "0");
  return `${two(Math.floor(seconds / 3600))}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}`;
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  return null;
}

// The keys a US keyboard types a character with.
const SHIFTED = { ":": "Semicolon", ">": "Period", "<": "Comma", "/": null, "?": "Slash",
  "_": "Minus", "\"": "Quote" };
function keyOf(ch) {
  if (ch >= "a" && ch <= "z") return { code: `Key${ch.toUpperCase()}`, shift: false };
  if (ch >= "A" && ch <= "Z") return { code: `Key${ch}`, shift: true };
  if (ch >= "0" && ch <= "9") return { code: `Digit${ch}`, shift: false };
  if (SHIFTED[ch]) return { code: SHIFTED[ch], shift: true };
  const plain = { " ": "Space", "/": "Slash", ".": "Period", "-": "Minus", "\\": "Backslash" };
  return { code: plain[ch], shift: false };
}

class Pc {
  constructor(page, name) {
    this.page = page;
    this.name = name;
  }

  async boot(url) {
    await this.page.goto(url);
    await this.page.waitForFunction(() => window.tarvo && window.tarvo.bootedAt > 0, null,
      { timeout: WAIT_MS });
    this.bootMs = await this.page.evaluate(() => tarvo.bootedAt - tarvo.startedAt);
  }

  rows() { return this.page.evaluate(() => tarvo.rowsText()); }

  async waitText(text, ms = WAIT_MS) {
    try {
      await this.page.waitForFunction((t) => tarvo.rowsText().some((r) => r.includes(t)), text,
        { timeout: ms, polling: 20 });
      return true;
    } catch (e) {
      throw new Error(`"${text}" not on the screen after ${ms / 1000} s; it shows:\n` +
        (await this.rows()).map((r) => `    |${r.trimEnd()}`).join("\n"));
    }
  }

  // Back at the prompt: the cursor just after an A:\> at its row's start
  // (the program leaves its last screen behind it).
  async waitPrompt(ms = WAIT_MS) {
    try {
      await this.page.waitForFunction((p) => {
        const b = tarvo.emulator.read_memory(0x450, 2);
        const row = tarvo.rowsText()[b[1]];
        return row !== undefined && b[0] === p.length && row.startsWith(p);
      }, PROMPT, { timeout: ms, polling: 50 });
    } catch (e) {
      throw new Error(`no ${PROMPT} at the cursor after ${ms / 1000} s; the screen shows:\n` +
        (await this.rows()).map((r) => `    |${r.trimEnd()}`).join("\n"));
    }
  }

  async type(text) {
    const k = this.page.keyboard;
    for (const ch of text) {
      const { code, shift } = keyOf(ch);
      if (shift) await k.down("Shift");
      await k.press(code);
      if (shift) await k.up("Shift");
      await this.page.waitForTimeout(KEY_GAP);
    }
  }

  async line(text) {
    await this.type(text);
    await this.page.keyboard.press("Enter");
  }

  async key(...keys) {
    const k = this.page.keyboard;
    for (const key of keys.slice(0, -1)) await k.down(key);
    await k.press(keys[keys.length - 1]);
    for (const key of keys.slice(0, -1).reverse()) await k.up(key);
  }

  // The time of day DOS counts, from the BIOS's tick count.
  dosSeconds() {
    return this.page.evaluate((tps) => {
      const b = tarvo.emulator.read_memory(0x46c, 4);
      return (b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) / tps;
    }, TICKS_PER_SECOND);
  }

  // A file of the floppy as the PC wrote it, read back with mtools.
  async file(name) {
    const bytes = await this.page.evaluate(() => Array.from(tarvo.floppy()));
    const image = path.join(out, `${this.name}.img`);
    fs.writeFileSync(image, Buffer.from(bytes));
    try {
      return execFileSync("mtype", ["-i", image, `::${name}`], { stdio: ["ignore", "pipe", "ignore"] });
    } catch (e) {
      return null;
    }
  }

  // Past the banner's and the input window's pauses with a shift (a key
  // that types nothing), sent until each pause is over.
  async toTimePrompt() {
    await this.waitText(TITLE);
    for (const next of ["Your Time And Event Input Window", "Using The HH:MM:SS Time Format:"]) {
      const deadline = Date.now() + WAIT_MS;
      while (!(await this.rows()).some((r) => r.includes(next))) {
        if (Date.now() > deadline) await this.waitText(next, 1);
        await this.key("Shift");
        await this.page.waitForTimeout(300);
      }
    }
  }
}

// The simulated host's banner: rows, columns, mode, then the cells.
const sim = fs.readFileSync(simBannerFile);
const simRows = sim[0], simCols = sim[1];
const simCells = Array.from(sim.subarray(3));

function sameAsSim(screen) {
  return screen.rows === simRows && screen.cols === simCols &&
    screen.cells.every((v, i) => v === simCells[i]);
}

function firstDifference(screen) {
  for (let i = 0; i < simCells.length; i++) {
    if (screen.cells[i] !== simCells[i]) {
      const cell = i >> 1, row = Math.floor(cell / simCols) + 1, col = cell % simCols + 1;
      return `row ${row} column ${col}: ${i & 1 ? "attribute" : "character"} ` +
        `${screen.cells[i]} where the simulated host has ${simCells[i]}`;
    }
  }
  return "";
}

const cases = [
  ["banner", async (pc, name) => {
    // Every slice of the emulator from the start of TARVO: the frames of
    // the explode from the first with the window's corner, and the times
    // from the first with the title (as the DOSBox tests time it) to the
    // whole banner.
    await pc.page.evaluate((title) => {
      const seen = window.explode = { frames: [], titled: 0, done: false };
      let last = "";
      tarvo.afterSlice = () => {
        if (seen.done) return;
        const s = tarvo.screen();
        const key = s.cells.join(",");
        if (key === last) return;
        last = key;
        const rows = tarvo.rowsText();
        const now = performance.now();
        if (!seen.titled && rows.some((r) => r.includes(title))) seen.titled = now;
        if (seen.frames.length || rows.some((r) => r.includes("\u00c9"))) {
          seen.frames.push({ at: now, key });
        }
      };
    }, "[ Tarvo Active");
    await pc.line("TARVO");
    await pc.waitText(TITLE);
    await pc.page.waitForFunction(({ rows, cols, ref }) => {
      const s = tarvo.screen();
      const same = s.rows === rows && s.cols === cols && s.cells.every((v, i) => v === ref[i]);
      if (same) window.explode.done = true;
      return same;
    }, { rows: simRows, cols: simCols, ref: simCells }, { timeout: 10000, polling: 20 })
      .catch(() => {});
    const screen = await pc.page.evaluate(() => tarvo.screen());
    check(name, sameAsSim(screen), "the banner, cell for cell, is the simulated host's",
      firstDifference(screen));
    const frames = await pc.page.evaluate(() => {
      const e = window.explode, f = e.frames;
      const whole = f.length && e.titled ? f[f.length - 1].at - e.titled : 0;
      return { count: new Set(f.map((x) => x.key)).size, ms: whole };
    });
    check(name, frames.count >= 10, "at least 10 distinct frames of the explode seen",
      `${frames.count} frames`);
    console.log(`measure: the banner's explode: ${frames.ms.toFixed(0)} ms from the first frame ` +
      `with the title to the whole banner; ${frames.count} frames from the first with its corner`);
    await pc.page.screenshot({ path: path.join(out, "web-banner.png") });
    await pc.key("Escape");
    await pc.waitPrompt();
    check(name, true, "Esc in the banner's pause ends it at A:\\>");
  }],

  ["launch", async (pc, name) => {
    // The PC's clock is the browser's local time.
    const [dos, local] = await Promise.all([pc.dosSeconds(), pc.page.evaluate(() => {
      const d = new Date();
      return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
    })]);
    const off = Math.abs(((dos - local + 43200) % 86400 + 86400) % 86400 - 43200);
    check(name, off < 2, `the PC's clock is the browser's local time (${ZONE})`,
      `DOS says ${clockText(dos)}, the browser ${clockText(local)}`);
    await pc.line("TARVO");
    await pc.toTimePrompt();
    const command = "echo hi> OUT.TXT";
    const now = await pc.dosSeconds();
    const event = Math.floor(now + 14 + command.length * 0.25 + 0.5);
    const when = clockText(event);
    await pc.line(when);
    await pc.waitText("COMMAND:");
    const entered = (await pc.rows()).some((r) => r.includes(when));
    check(name, entered, `the time ${when} typed in (port 60h keeps each key's byte)`,
      "the screen does not show it");
    // From now on each slice notes DOS's time until OUT.TXT's entry is in
    // the floppy's root directory.
    await pc.page.evaluate((tps) => {
      const seen = window.written = { before: 0, at: 0 };
      const name = Array.from("OUT     TXT", (c) => c.charCodeAt(0));
      tarvo.afterSlice = () => {
        if (seen.at) return;
        const b = tarvo.emulator.read_memory(0x46c, 4);
        const t = (b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) / tps;
        const disk = tarvo.floppy();
        for (let e = 0x2600; e < 0x2600 + 224 * 32; e += 32) {
          if (name.every((c, i) => disk[e + i] === c)) {
            seen.at = t;
            return;
          }
        }
        seen.before = t;
      };
    }, TICKS_PER_SECOND);
    await pc.line(command);
    await pc.waitText("Tarvo Executing");
    await pc.page.waitForFunction(() => window.written.at > 0, null,
      { timeout: 60000, polling: 100 }).catch(() => {});
    await pc.waitPrompt(20000).catch(() => {});
    const w = await pc.page.evaluate(() => window.written);
    const text = await pc.file("OUT.TXT");
    check(name, text !== null && text.toString().trim() === "hi",
      "the command ran through FreeCOM and wrote OUT.TXT (read back off the floppy)",
      `OUT.TXT holds ${JSON.stringify(text && text.toString())}`);
    // Seconds from the BIOS's tick count, which DOS's own clock (the one
    // the program reads) may lead by up to a second.
    check(name, w.at >= event - 1 && w.at < event + 5,
      `the command ran at ${when}: not before its second, within 5 s of it`,
      `absent at ${clockText(w.before)}, written at ${w.at ? clockText(w.at) : "never"}`);
  }],

  ["esc-wait", async (pc, name) => {
    await pc.line("TARVO");
    await pc.toTimePrompt();
    await pc.line(clockText((await pc.dosSeconds()) + 600));
    await pc.waitText("COMMAND:");
    await pc.line("echo never> NEVER.TXT");
    await pc.waitText("Computer's Current Time Now");
    // The tab's work while the PC waits, from Chromium's own count.
    const cdp = await pc.page.context().newCDPSession(pc.page);
    await cdp.send("Performance.enable");
    const busy = async () => (await cdp.send("Performance.getMetrics")).metrics
      .find((m) => m.name === "TaskDuration").value;
    const t0 = Date.now(), b0 = await busy();
    await pc.page.waitForTimeout(5000);
    const share = (await busy() - b0) / ((Date.now() - t0) / 1000);
    console.log(`measure: the tab's main thread while the PC waits: ${share.toFixed(2)} of a core`);
    await pc.key("Escape");
    await pc.waitPrompt();
    check(name, true, "Esc in the wait ends it at A:\\>");
    check(name, (await pc.file("NEVER.TXT")) === null, "Esc in the wait ran nothing",
      "NEVER.TXT is there");
  }],

  ["ctrlc", async (pc, name) => {
    await pc.line("TARVO");
    await pc.toTimePrompt();
    await pc.type("12");
    await pc.key("Control", "KeyC");
    await pc.waitText("Hit any key to return to system");
    check(name, true, "Ctrl+C in an entry asks for a key");
    await pc.page.waitForTimeout(300);
    await pc.key("KeyX");
    await pc.waitPrompt();
    check(name, true, "... and a key ends it at A:\\>");
  }],

  // Ctrl+Break from the keyboard's Ctrl and Pause/Break, and from the
  // page's button for keyboards without a Break key.
  ...[["ctrl-break", "Ctrl+Pause/Break", (pc) => pc.key("Control", "Pause")],
    ["break-button", "the page's Ctrl+Break button", (pc) => pc.page.click("#break")],
  ].map(([caseName, how, press]) => [caseName, async (pc, name) => {
    await pc.line("TARVO");
    await pc.toTimePrompt();
    await pc.type("12");
    await press(pc);
    await pc.waitText("Hit any key to return to system");
    check(name, true, `${how} in an entry breaks as Ctrl+C does`);
    await pc.page.waitForTimeout(300);
    await pc.key("KeyX");
    await pc.waitPrompt();
  }]),

  ["rows43", async (pc, name) => {
    await pc.line("TARVO /43");
    await pc.waitText(TITLE);
    await pc.page.waitForTimeout(500);
    const rows = await pc.page.evaluate(() => tarvo.screen().rows);
    check(name, rows === 43 || rows === 50, "/43 gave 43 rows (50 on SeaBIOS's VGA BIOS)",
      `${rows} rows`);
    await pc.key("Escape");
    await pc.waitPrompt();
    const after = await pc.page.evaluate(() => tarvo.screen().rows);
    check(name, after === 25, "Esc in the banner gave back 25 rows", `${after} rows`);
  }],

  ["restart", async (pc, name) => {
    await pc.line("TARVO");
    await pc.waitText(TITLE);
    await pc.page.click("#restart");
    await pc.page.waitForFunction(() => tarvo.bootedAt > 0, null, { timeout: WAIT_MS });
    const rows = await pc.rows();
    check(name, !rows.some((r) => r.includes(TITLE)) && rows.some((r) => r.startsWith(PROMPT)),
      "the restart button boots the PC again to A:\\>", rows.join("|"));
  }],
];

(async () => {
  const executablePath = findChromium();
  if (!executablePath) {
    console.log("FAIL: no chromium on PATH (Debian's package chromium; or name it in CHROMIUM)");
    process.exit(1);
  }
  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tarvo-web-"));
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath, headless: true, args, timezoneId: ZONE,
      viewport: { width: 800, height: 640 },
    });
    console.log(`web: ${url} in ${executablePath} (${context.browser()?.version() ?? "chromium"})`);
    const only = process.env.TARVO_WEB_ONLY ? process.env.TARVO_WEB_ONLY.split(",") : null;
    for (const [name, play] of cases) {
      if (only && !only.includes(name)) continue;
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(e.message));
      const pc = new Pc(page, name);
      try {
        await pc.boot(url);
        console.log(`measure: ${name}: the page's PC at A:\\> ${pc.bootMs.toFixed(0)} ms after its start`);
        await play(pc, name);
      } catch (e) {
        check(name, false, "the case played to its end", e.message);
      }
      check(name, errors.length === 0, "no error in the page", errors.join("; "));
      await page.close();
    }
  } finally {
    if (context) await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(failed ? `web tests: ${failed} checks failed` : "web tests: all checks passed");
  process.exit(failed ? 1 : 0);
})().catch((e) => {
  console.log(`FAIL: the web tests: ${e.stack || e}`);
  process.exit(1);
});
