// make bench-web only: reads a File from start to end, each way the browser
// offers a worker, and tells how long it took. The bytes are touched (one
// per block) so that no engine can skip them.
'use strict';

const kBlock = 4 << 20;

const methods = {
  async stream(file) {
    const reader = file.stream().getReader();
    let bytes = 0;
    let sum = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        return [bytes, sum];
      }
      bytes += value.length;
      sum += value[0];
    }
  },
  async slices(file) {
    let bytes = 0;
    let sum = 0;
    for (let at = 0; at < file.size; at += kBlock) {
      const block = new Uint8Array(await file.slice(at, at + kBlock).arrayBuffer());
      bytes += block.length;
      sum += block[0];
    }
    return [bytes, sum];
  },
  async sync(file) {
    const reader = new FileReaderSync();
    let bytes = 0;
    let sum = 0;
    for (let at = 0; at < file.size; at += kBlock) {
      const block = new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + kBlock)));
      bytes += block.length;
      sum += block[0];
    }
    return [bytes, sum];
  },
};

onmessage = async ({ data: { method, file } }) => {
  const start = performance.now();
  const [bytes, sum] = await methods[method](file);
  postMessage({ method, seconds: (performance.now() - start) / 1000, bytes, sum });
};
