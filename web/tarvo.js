// Tarvo in a browser: TARVO.COM on a FreeDOS floppy, on the PC that the
// emulator v86 makes (SeaBIOS and its VGA BIOS). Three things make that PC
// behave as a real one does for Tarvo: port 60h keeps its byte until the
// next keyboard interrupt, the clock is the user's local time, and the
// processor runs at a fraction of the emulator's speed.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  // The share of real time the emulator runs. At full speed the banner's
  // explode is over in about 20 ms, too quick to see, and the tab keeps a
  // processor busy; at a tenth it takes about 0.4 s. Much less and the
  // clock line and the keys lag.
  const speed = Math.min(1, Math.max(0.01, Number(params.get("speed")) || 0.1));
  // How long port 60h may keep a byte when no interrupt comes to take it
  // (a program that polls the keyboard with interrupts off).
  const LATCH_MS = 50;
  // The master PIC's registers in v86's state of it, and IRQ 1's bit.
  const PIC_ISR = 2, PIC_IRR = 3, IRQ1 = 2;

  const screenBox = document.getElementById("screen");
  const status = document.getElementById("status");
  let emulator = null;
  const page = { emulator: null, bootedAt: 0, startedAt: 0, speed, afterSlice: null };
  window.tarvo = page;

  // Port 60h: v86 hands out the next queued byte at every read, but a PC's
  // keyboard controller keeps the byte until the next one is sent, with its
  // interrupt. Tarvo's keyboard handler reads the port and then the BIOS's
  // handler reads it again: both must see the same byte.
  function latchPort60(cpu) {
    const ps2 = cpu.devices.ps2;
    const port = cpu.io.ports[0x60];
    const read = port.read8;
    const pic = () => new Uint8Array(cpu.wasm_memory.buffer, cpu.get_pic_addr_master(), 13);
    let latched = false;
    let since = 0;
    port.read8 = function () {
      // In a keyboard interrupt's handler, while the next byte's interrupt
      // is still waiting to be taken, the reader is the handler of the byte
      // already handed out. Reads outside it (the BIOS's set-up of the
      // keyboard, polling) go straight through.
      const state = pic();
      if (latched && state[PIC_ISR] & IRQ1 && state[PIC_IRR] & IRQ1 &&
          performance.now() - since < LATCH_MS) {
        return ps2.last_port60_byte;
      }
      const byte = read.call(ps2);
      latched = true;
      since = performance.now();
      return byte;
    };
  }

  // v86's clock is UTC; the PC's clock is local time, as DOS expects.
  function localClock(cpu) {
    const rtc = cpu.devices.rtc;
    rtc.rtc_time = Date.now() - new Date().getTimezoneOffset() * 60000;
  }

  // The emulator runs the PC in slices; after each one it rests long enough
  // that it runs for SPEED of the time. Its timers and clock go by real
  // time, so the guest's clock keeps time and only its processor is slower.
  // A slice is up to 100,000 instructions, which may hold several frames of
  // the banner's explode: so a screenful of writes to video memory (a
  // frame the program drew) ends the slice there, the way a halt does, and
  // the rest after it lasts at least one of the browser's frames: the page
  // shows each frame. The boot to A:\> runs at full speed.
  const FRAME_MS = 1000 / 60;
  function throttle(v86) {
    const cpu = v86.cpu;
    const doTick = v86.do_tick;
    const nextTick = v86.next_tick;
    let sliceStart = 0;
    let inSlice = false;
    let broken = false;  // the slice was ended at the start of a frame
    let writes = 0;  // bytes written to video memory since the last break
    v86.do_tick = function () {
      if (broken) {
        cpu.in_hlt[0] = 0;
        broken = false;
      }
      sliceStart = performance.now();
      inSlice = true;
      try {
        doTick.call(this);
      } finally {
        inSlice = false;
      }
    };
    v86.next_tick = function (delay) {
      if (inSlice && page.bootedAt) {
        const rest = (performance.now() - sliceStart) * (1 / speed - 1);
        delay = broken ? Math.max(rest, FRAME_MS) : Math.max(delay, rest);
      }
      if (inSlice && page.afterSlice) page.afterSlice();
      nextTick.call(this, delay);
    };
    const vga = cpu.devices.vga;
    const screenful = () => vga.max_rows * vga.max_cols * 2;
    const VIDEO = 0xa0000 >>> 17;
    for (const table of [cpu.memory_map_write8, cpu.memory_map_write32]) {
      const write = table[VIDEO];
      table[VIDEO] = function (address, value) {
        write(address, value);
        writes += table === cpu.memory_map_write32 ? 4 : 1;
        if (inSlice && page.bootedAt && !broken && !cpu.in_hlt[0] && writes >= screenful()) {
          writes = 0;
          broken = true;
          cpu.in_hlt[0] = 1;  // ends the slice once the instruction is done
        }
      };
    }
  }

  // v86 runs 100,003 instructions (its constant LOOP_COUNTER, the one
  // i32.const 100003 in v86.wasm) between looks at its timers and the
  // page; a frame of the explode is about 2,000. Read with a batch of
  // BATCH, in the same three bytes (a padded LEB128), the PC is looked at
  // often enough for the page to show each frame.
  const BATCH = Number(params.get("batch")) || 2003;
  async function loadWasm(imports) {
    const bytes = new Uint8Array(await (await fetch("v86.wasm")).arrayBuffer());
    const at = findLoopCounter(bytes);
    if (at >= 0 && BATCH < 1 << 21) {
      bytes[at + 1] = 0x80 | (BATCH & 0x7f);
      bytes[at + 2] = 0x80 | (BATCH >> 7 & 0x7f);
      bytes[at + 3] = BATCH >> 14;
    }
    const { instance } = await WebAssembly.instantiate(bytes, imports);
    return instance.exports;
  }
  function findLoopCounter(bytes) {
    const code = [0x41, 0xa3, 0x8d, 0x06];  // i32.const 100003
    let found = -1;
    for (let i = 0; i + 4 <= bytes.length; i++) {
      if (bytes[i] === code[0] && bytes[i + 1] === code[1] && bytes[i + 2] === code[2] &&
          bytes[i + 3] === code[3]) {
        if (found >= 0) return -1;  // not the one v86 build this page knows
        found = i;
      }
    }
    return found;
  }

  function start() {
    emulator = new V86({
      wasm_fn: loadWasm,
      bios: { url: "bios.bin" },
      vga_bios: { url: "vgabios-stdvga.bin" },
      fda: { url: "tarvo.img", async: false },
      memory_size: 16 * 1024 * 1024,
      vga_memory_size: 2 * 1024 * 1024,
      screen: { container: screenBox, use_graphical_text: true },
      disable_mouse: true,
      autostart: true,
    });
    page.emulator = emulator;
    page.startedAt = performance.now();
    emulator.add_listener("emulator-ready", () => {
      const cpu = emulator.v86.cpu;
      latchPort60(cpu);
      localClock(cpu);
      throttle(emulator.v86);
      status.textContent = "Booting FreeDOS...";
    });
    emulator.add_listener("emulator-loaded", waitForPrompt);
    screenBox.focus();
  }

  // The screen as the PC holds it: rows, columns and each cell's character
  // and attribute bytes.
  page.screen = function () {
    const vga = emulator.v86.cpu.devices.vga;
    const rows = vga.max_rows, cols = vga.max_cols;
    const start = vga.start_address << 1;
    const cells = Array.from(vga.vga_memory.subarray(start, start + rows * cols * 2));
    return { rows, cols, cells };
  };

  page.rowsText = function () {
    const s = page.screen();
    const out = [];
    for (let r = 0; r < s.rows; r++) {
      let line = "";
      for (let c = 0; c < s.cols; c++) line += String.fromCharCode(s.cells[(r * s.cols + c) * 2]);
      out.push(line);
    }
    return out;
  };

  // The floppy's bytes as the PC has written them.
  page.floppy = function () {
    return new Uint8Array(emulator.v86.cpu.devices.fdc.drives[0].buffer.buffer);
  };

  function waitForPrompt() {
    const timer = setInterval(() => {
      if (page.rowsText().some((row) => row.startsWith("A:\\>"))) {
        clearInterval(timer);
        page.bootedAt = performance.now();
        status.textContent = "Ready: type TARVO and Enter.";
      }
    }, 20);
  }

  document.getElementById("restart").addEventListener("click", () => {
    page.bootedAt = 0;
    page.startedAt = performance.now();
    status.textContent = "Restarting...";
    emulator.restart();
    waitForPrompt();
    screenBox.focus();
  });

  // Ctrl+Break as a PC keyboard sends it: Ctrl down, Break's make and break
  // codes, Ctrl up.
  document.getElementById("break").addEventListener("click", () => {
    emulator.keyboard_send_scancodes([0x1d, 0xe0, 0x46, 0xe0, 0xc6, 0x9d]);
    screenBox.focus();
  });

  // v86 has no scan codes for the Pause/Break key: Ctrl with it is Break
  // (v86 has sent Ctrl's own code), alone it is Pause.
  window.addEventListener("keydown", (event) => {
    if (event.code !== "Pause" || !emulator) return;
    event.preventDefault();
    emulator.keyboard_send_scancodes(event.ctrlKey ? [0xe0, 0x46, 0xe0, 0xc6]
      : [0xe1, 0x1d, 0x45, 0xe1, 0x9d, 0xc5]);
  });

  screenBox.addEventListener("click", () => screenBox.focus());
  start();
})();
