// A WAV file of a movie's raw sound (8-bit unsigned mono) at a rate the user
// gave: the same bytes the engine writes when the movie tells its rate.

export const kMostWavRate = 1000000;
const kHeaderBytes = 44;

// The WAV file of raw (a Blob of the sound's bytes) at rate samples a second.
export function WavBlob(raw, rate) {
  const data = Math.min(raw.size, 0xffffffff - kHeaderBytes);
  const pad = data % 2; // RIFF pads an odd chunk, and counts the pad
  const header = new DataView(new ArrayBuffer(kHeaderBytes));
  const text = (at, word) => [...word].forEach((c, i) => header.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  header.setUint32(4, kHeaderBytes - 8 + data + pad, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  header.setUint32(16, 16, true); // size of the format chunk
  header.setUint16(20, 1, true); // PCM
  header.setUint16(22, 1, true); // mono
  header.setUint32(24, rate, true); // samples a second
  header.setUint32(28, rate, true); // bytes a second: one byte a sample
  header.setUint16(32, 1, true); // bytes a sample frame
  header.setUint16(34, 8, true); // bits a sample
  text(36, 'data');
  header.setUint32(40, data, true);
  const parts = [header.buffer, raw];
  if (pad) {
    parts.push(new Uint8Array(1));
  }
  return new Blob(parts, { type: 'audio/wav' });
}
