// The engine's reads of the chosen Files (emscripten's WORKERFS), for the
// page's worker. Where the browser lets WebAssembly wait for a promise
// (JavaScript Promise Integration: Chromium, Firefox), a run of large reads
// is served from one stream of the File read ahead (the fastest way a
// browser reads a file), and a small read from one asynchronous slice
// around it; the engine's code stays the same synchronous C++, waiting only
// inside its read calls. Elsewhere every read is a synchronous
// FileReaderSync call on a block read ahead. Either way nothing is copied
// whole: at most kAhead + kBehind bytes of a movie are held here.
'use strict';

// How far the stream runs ahead of the engine's last read, and how much it
// keeps behind it (a picture larger than the engine's window is read again
// for its CRC).
const kAhead = 8 << 20;
const kBehind = 1 << 20;
// Reads below this size are the QuickTime atoms' few bytes: served from one
// slice around them, not from a stream.
const kSmallRead = 64 << 10;
// The synchronous reads' block: each FileReaderSync call costs milliseconds
// whatever its size.
const kSyncBlock = 4 << 20;
// The engine lets the stream's reads in at least this often, so that the
// browser reads on while the engine works.
const kYieldMs = 4;

// Lets the worker's queued tasks run (a stream's chunks arriving): a
// message to itself is the quickest way out and back.
const yieldChannel = new MessageChannel();
function YieldToTasks() {
  return new Promise((resolve) => {
    yieldChannel.port1.onmessage = () => resolve();
    yieldChannel.port2.postMessage(null);
  });
}

// What is held of one open File: a run of a stream's chunks [start, end)
// and one block (a slice read around a small or synchronous read).
class HeldFile {
  constructor(file) {
    this.file = file;
    this.chunks = []; // Uint8Array chunks from this.start on, in order
    this.start = 0;
    this.end = 0;
    this.reader = null; // the stream's reader while it runs
    this.pumping = false;
    this.wanted = 0; // the stream's end that a waiting read needs
    this.woken = null; // resolves that read's wait
    this.last = 0; // the engine's last read position
    this.block = null; // {start, bytes}
  }

  // Copies [position, position + length) into buffer at offset when every
  // byte is held; false otherwise.
  CopyHeld(buffer, offset, length, position) {
    const block = this.block;
    if (block && position >= block.start &&
      position + length <= block.start + block.bytes.length) {
      const from = position - block.start;
      buffer.set(block.bytes.subarray(from, from + length), offset);
      return true;
    }
    if (position < this.start || position + length > this.end) {
      return false;
    }
    let at = this.start;
    let copied = 0;
    for (const chunk of this.chunks) {
      const chunkEnd = at + chunk.length;
      if (chunkEnd > position + copied && copied < length) {
        const from = position + copied - at;
        const count = Math.min(chunk.length - from, length - copied);
        buffer.set(chunk.subarray(from, from + count), offset + copied);
        copied += count;
      }
      at = chunkEnd;
    }
    this.Consumed(position);
    return true;
  }

  // The engine has read at position: chunks wholly kBehind before it go,
  // and the stream may read on.
  Consumed(position) {
    this.last = position;
    while (this.chunks.length > 0 && this.start + this.chunks[0].length <= position - kBehind) {
      this.start += this.chunks.shift().length;
    }
    this.Pump();
  }

  // Null when [position, position + length) is held (or the engine may go on
  // without waiting); else a promise that resolves once it is, or once
  // reading it failed (the synchronous read then tells the error).
  Prepare(position, length) {
    length = Math.min(length, this.file.size - position);
    if (length <= 0) {
      return null;
    }
    const block = this.block;
    if ((block && position >= block.start &&
      position + length <= block.start + block.bytes.length) ||
      (position >= this.start && position + length <= this.end)) {
      return this.reader && performance.now() - lastYield > kYieldMs ? Yield() : null;
    }
    if (length < kSmallRead) {
      const end = Math.min(this.file.size, position + kSmallRead);
      return this.file.slice(position, end).arrayBuffer().then(
        (bytes) => {
          this.block = { start: position, bytes: new Uint8Array(bytes) };
          this.Note();
        },
        () => {});
    }
    if (!this.reader || position < this.start || position > this.end + kAhead) {
      this.StreamFrom(position);
    }
    this.last = Math.max(this.last, position);
    this.wanted = position + length;
    this.Pump();
    return new Promise((resolve) => { this.woken = resolve; });
  }

  StreamFrom(position) {
    this.Close();
    this.chunks = [];
    this.start = position;
    this.end = position;
    this.last = position;
    this.reader = this.file.slice(position).stream().getReader();
  }

  // Reads the stream on while it is less than kAhead before the engine.
  async Pump() {
    if (this.pumping) {
      return;
    }
    this.pumping = true;
    const reader = this.reader;
    try {
      while (reader && reader === this.reader && this.end - this.last < kAhead) {
        const { done, value } = await reader.read();
        if (reader !== this.reader) {
          break;
        }
        if (done) {
          this.reader = null;
          break;
        }
        this.chunks.push(value);
        this.end += value.length;
        this.Note();
        if (this.woken && this.end >= this.wanted) {
          this.Wake();
        }
      }
    } catch {
      // Unreadable now (removed, its folder gone): the synchronous read
      // that follows tells the engine.
      if (reader === this.reader) {
        this.reader = null;
      }
    } finally {
      this.pumping = false;
    }
    if (this.woken && (!this.reader || this.end >= this.wanted)) {
      this.Wake();
    }
  }

  Wake() {
    const woken = this.woken;
    this.woken = null;
    woken();
  }

  // Reads synchronously a block from position on (the engine asked for
  // bytes nothing holds) and copies from it. Throws what FileReaderSync
  // throws.
  ReadSync(buffer, offset, length, position) {
    const size = length < kSmallRead ? kSmallRead : kSyncBlock;
    const end = Math.min(this.file.size, position + Math.max(length, size));
    this.block = null; // the old block may go before the new one comes
    const bytes = new FileReaderSync().readAsArrayBuffer(this.file.slice(position, end));
    this.block = { start: position, bytes: new Uint8Array(bytes) };
    this.Note();
    this.CopyHeld(buffer, offset, length, position);
  }

  // Notes how many bytes are held, for the benchmark.
  Note() {
    heldPeak = Math.max(heldPeak, this.end - this.start + (this.block?.bytes.length ?? 0));
  }

  Close() {
    if (this.reader) {
      this.reader.cancel().catch(() => {});
      this.reader = null;
    }
    this.chunks = [];
    this.block = null;
    if (this.woken) {
      this.Wake();
    }
  }
}

let lastYield = 0;
let heldPeak = 0;

// The most bytes of a File held here at once so far.
function ReadAheadPeak() {
  return heldPeak;
}
function Yield() {
  lastYield = performance.now();
  return YieldToTasks();
}

// Whether WebAssembly can wait here for a promise (JavaScript Promise
// Integration).
const kCanWait = typeof WebAssembly.Suspending === 'function' &&
  typeof WebAssembly.promising === 'function';

// Prepares a read call of the engine (its file descriptor, iovec array and
// count, and position; none for the descriptor's own): null when it may go
// on at once, else a promise for when it may. Set by ServeReads.
let prepareRead = () => null;
// True while a call of CallEngine runs, the only one that can wait: a call
// through ccall (mp4-worker.js's) reads synchronously.
let mayWait = false;

// The engine factory's instantiateWasm option: instantiates the engine at
// url (korvex-engine.wasm) with its two read calls able to wait
// (emscripten's library functions, named as in its library). Where
// WebAssembly cannot wait it returns nothing, and the factory instantiates
// as usual.
function WaitingReads(url) {
  if (!kCanWait) {
    return undefined;
  }
  const waiting = {
    _fd_read: (read) => (fd, iov, count, ...rest) => {
      const wait = mayWait ? prepareRead(fd, iov, count) : null;
      return wait ? wait.then(() => read(fd, iov, count, ...rest)) : read(fd, iov, count, ...rest);
    },
    _fd_pread: (read) => (fd, iov, count, low, high, ...rest) => {
      const position = typeof low === 'bigint' ? Number(low)
        : (low >>> 0) + (high >>> 0) * 2 ** 32;
      const wait = mayWait ? prepareRead(fd, iov, count, position) : null;
      return wait ? wait.then(() => read(fd, iov, count, low, high, ...rest))
        : read(fd, iov, count, low, high, ...rest);
    },
  };
  return (imports, receive) => {
    for (const functions of Object.values(imports)) {
      for (const [name, value] of Object.entries(functions)) {
        if (typeof value === 'function' && waiting[value.name]) {
          functions[name] = new WebAssembly.Suspending(waiting[value.name](value));
        }
      }
    }
    WebAssembly.instantiateStreaming(fetch(url), imports)
      .then(({ instance, module }) => receive(instance, module));
    return {};
  };
}

// Serves the engine's WORKERFS reads through HeldFile.
function ServeReads(module) {
  const { FS } = module;
  const operations = FS.filesystems.WORKERFS.stream_ops;
  const kIoError = 29; // EIO in emscripten's numbering
  const held = (stream) => {
    if (!stream.korvexHeld) {
      stream.korvexHeld = new HeldFile(stream.node.contents);
    }
    return stream.korvexHeld;
  };
  operations.read = (stream, buffer, offset, length, position) => {
    const { node } = stream;
    if (position >= node.size) {
      return 0;
    }
    const count = Math.min(length, node.size - position);
    try {
      const file = held(stream);
      if (!file.CopyHeld(buffer, offset, count, position)) {
        file.ReadSync(buffer, offset, count, position);
      }
      return count;
    } catch (error) {
      throw error instanceof FS.ErrnoError ? error : new FS.ErrnoError(kIoError);
    }
  };
  operations.close = (stream) => {
    stream.korvexHeld?.Close();
  };
  prepareRead = (fd, iov, count, position) => {
    const stream = FS.getStream(fd);
    if (!stream || stream.stream_ops !== operations) {
      return null;
    }
    let length = 0;
    for (let i = 0; i < count; ++i) {
      length += module.HEAP32[(iov + 8 * i + 4) >> 2];
    }
    return held(stream).Prepare(position ?? stream.position, length);
  };
}

// Calls the engine's exported C function name with args (numbers, and
// strings passed as UTF-8 on the engine's stack); a promise for its
// result. Where WebAssembly can wait, the call may wait in its reads;
// elsewhere it runs through at once.
function CallEngine(module, name, args) {
  const exported = module[`_${name}`];
  // emscripten 3.1 makes each export a wrapper that looks the function up
  // in module.asm at its first call; later ones hand out the function.
  const lookedUp = /\["asm"\]\["(\w+)"\]/.exec(String(exported));
  const raw = lookedUp ? module.asm[lookedUp[1]] : exported;
  const stack = module.stackSave();
  const encoder = new TextEncoder();
  const values = args.map((value) => {
    if (typeof value !== 'string') {
      return value;
    }
    const bytes = encoder.encode(`${value}\0`);
    const at = module.stackAlloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    return at;
  });
  const done = (result) => {
    mayWait = false;
    module.stackRestore(stack);
    return result;
  };
  let call = raw;
  try {
    call = kCanWait ? WebAssembly.promising(raw) : raw;
  } catch {
    // Not the export itself (another emscripten's wrapper): it cannot wait.
  }
  mayWait = call !== raw;
  try {
    return Promise.resolve(call(...values)).then(done, (error) => {
      done();
      throw error;
    });
  } catch (error) {
    done();
    return Promise.reject(error);
  }
}
