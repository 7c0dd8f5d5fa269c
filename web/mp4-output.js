// Save as MP4, where the file's bytes go (loaded by worker.js before
// mp4-worker.js): the file the user picked, or the parts of a Blob.
'use strict';

// The file's bytes: at most this much waiting for the disk before the
// frames wait for it; the Blob's parts of this size.
const kWritesWaiting = 16 << 20;
const kBlobPart = 8 << 20;

// Where the file's bytes go: the picked file, written in order as they
// come, or the parts of a Blob.
class Mp4Output {
  constructor(writable) {
    this.writable = writable;
    this.size = 0;
    this.waiting = 0;
    this.written = Promise.resolve();
    this.blobs = [];
    this.parts = [];
    this.partBytes = 0;
  }

  Write(bytes) {
    this.size += bytes.length;
    if (this.writable) {
      this.waiting += bytes.length;
      this.written = this.written.then(async () => {
        await this.writable.write(bytes);
        this.waiting -= bytes.length;
      });
      return;
    }
    this.parts.push(bytes);
    this.partBytes += bytes.length;
    if (this.partBytes >= kBlobPart) {
      this.blobs.push(new Blob(this.parts));
      this.parts = [];
      this.partBytes = 0;
    }
  }

  // Waits while too much waits for the disk; throws what the disk threw.
  async Keep() {
    if (this.waiting > kWritesWaiting) {
      await this.written;
    }
  }

  // The Blob, or null when the bytes went to the picked file.
  async Close() {
    if (this.writable) {
      await this.written;
      await this.writable.close();
      return null;
    }
    return new Blob([...this.blobs, ...this.parts], { type: 'video/mp4' });
  }

  async Abort() {
    if (this.writable) {
      await this.written.catch(() => {});
      await this.writable.abort().catch(() => {});
    }
  }
}
