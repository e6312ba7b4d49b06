// Sets the times of files in a FAT floppy's root directory, for a floppy
// with the same bytes wherever and whenever it is made: mtools gives a new
// entry the clock's time as its creation time, and its modification time
// from the file's, which a changed clock (faketime) can shift too.
//   node web/floppy_times.js IMAGE EPOCH NAME...
// Each NAME (an 8.3 name, as TARVO.COM) gets EPOCH's time and date (UTC)
// as its creation, last access and modification time.
"use strict";
const fs = require("fs");

const [image, epoch, ...names] = process.argv.slice(2);
if (!names.length || !/^\d+$/.test(epoch)) {
  console.error("usage: node web/floppy_times.js IMAGE EPOCH NAME...");
  process.exit(2);
}
const disk = fs.readFileSync(image);
const sector = disk.readUInt16LE(11);
const reserved = disk.readUInt16LE(14);
const fats = disk[16];
const entries = disk.readUInt16LE(17);
const fatSectors = disk.readUInt16LE(22);
const root = (reserved + fats * fatSectors) * sector;
if (root + entries * 32 > disk.length) {
  console.error(`floppy_times.js: ${image} is no FAT floppy`);
  process.exit(1);
}

const t = new Date(Number(epoch) * 1000);
const time = t.getUTCHours() << 11 | t.getUTCMinutes() << 5 | t.getUTCSeconds() >> 1;
const date = (t.getUTCFullYear() - 1980) << 9 | (t.getUTCMonth() + 1) << 5 | t.getUTCDate();

const entryName = (name) => {
  const [base, ext = ""] = name.toUpperCase().split(".");
  return base.padEnd(8) + ext.padEnd(3);
};
for (const name of names) {
  const want = entryName(name);
  let found = false;
  for (let e = root; e < root + entries * 32; e += 32) {
    if (disk[e] === 0 || disk[e] === 0xe5 || disk.toString("latin1", e, e + 11) !== want) continue;
    disk[e + 13] = (t.getUTCSeconds() & 1) * 100;  // the creation time's hundredths
    disk.writeUInt16LE(time, e + 14);
    disk.writeUInt16LE(date, e + 16);
    disk.writeUInt16LE(date, e + 18);
    disk.writeUInt16LE(time, e + 22);
    disk.writeUInt16LE(date, e + 24);
    found = true;
  }
  if (!found) {
    console.error(`floppy_times.js: no ${name} in ${image}'s root directory`);
    process.exit(1);
  }
}
fs.writeFileSync(image, disk);
