// Save as MP4, the encoders (loaded by worker.js before mp4-worker.js): the
// H.264 and sound settings the browser takes, and the AAC encoder's
// priming, measured.
'use strict';

// Samples in a frame of AAC-LC, and the most priming looked for.
const kAacFrame = 1024;
const kLongestPriming = 4096;

// An encoder that codes more than this many times the bitrate asked in a
// movie's first second is held to it.
const kRateOvershoot = 4;

// AVC levels (level_idc): the most macroblocks a frame and a second.
const kAvcLevels = [
  [0x1e, 1620, 40500], [0x1f, 3600, 108000], [0x20, 5120, 216000], [0x28, 8192, 245760],
  [0x2a, 8704, 522240], [0x32, 22080, 589824], [0x33, 36864, 983040],
];
// High, Main, Constrained Baseline, Baseline: the best the browser offers.
const kAvcProfiles = ['6400', '4d00', '42e0', '4200'];

function AvcCodec(profile, width, height, fps) {
  const macroblocks = Math.ceil(width / 16) * Math.ceil(height / 16);
  const fitting = kAvcLevels.find(([, frame, second]) =>
    macroblocks <= frame && macroblocks * fps <= second) ?? kAvcLevels[kAvcLevels.length - 1];
  return `avc1.${profile}${fitting[0].toString(16).padStart(2, '0')}`;
}

// The first H.264 setting the browser takes, hardware first.
async function ChooseVideo(width, height, fps, bitrate) {
  if (typeof VideoEncoder === 'undefined') {
    return null;
  }
  for (const hardwareAcceleration of ['prefer-hardware', 'no-preference']) {
    for (const profile of kAvcProfiles) {
      const config = {
        codec: AvcCodec(profile, width, height, fps), width, height, bitrate, framerate: fps,
        hardwareAcceleration, bitrateMode: 'variable', avc: { format: 'avc' },
      };
      try {
        if ((await VideoEncoder.isConfigSupported(config)).supported) {
          return config;
        }
      } catch {
        // An invalid setting for this browser: the next one.
      }
    }
  }
  return null;
}

// The bitrate to ask of the encoder of config so that it codes about
// config.bitrate, tried on images (a movie's first frames, at fps): an
// encoder that codes several times what it is asked (WebKitGTK's, about 8
// times: bytes taken for bits) is asked for that much less.
async function HeldRate(config, images, fps) {
  let bytes = 0;
  const encoder = new VideoEncoder({
    output: (chunk) => {
      bytes += chunk.byteLength;
    },
    error: () => {},
  });
  try {
    encoder.configure(config);
    images.forEach((image, i) => {
      const frame = new VideoFrame(image, {
        timestamp: Math.round((i * 1e6) / fps), duration: Math.round(1e6 / fps),
      });
      encoder.encode(frame, { keyFrame: i === 0 });
      frame.close();
    });
    await encoder.flush();
  } catch {
    return config.bitrate; // the real encoding will tell
  } finally {
    encoder.close();
  }
  // A key frame's share makes a well-behaved encoder's first second up to
  // twice its rate.
  const times = images.length ? (bytes * 8 * fps) / images.length / config.bitrate : 1;
  return times > kRateOvershoot ? Math.round(config.bitrate / times) : config.bitrate;
}

// AAC-LC where the browser encodes it, at the camera's rate where the
// encoder takes it, else at one it does; else Opus.
async function ChooseSound(rate) {
  if (typeof AudioEncoder === 'undefined') {
    return null;
  }
  const tries = [];
  for (const sampleRate of [rate, 48000, 44100]) {
    tries.push({ codec: 'mp4a.40.2', sampleRate, bitrate: Math.min(96000, sampleRate * 4) });
  }
  // Opus at 48 kHz alone: its stream counts the pre-skip at that rate
  // whatever rate it was given, and Chromium's encoder given 8 kHz tells
  // its pre-skip at 8 kHz (52, not 312), which would put the sound 5 ms
  // behind the pictures.
  tries.push({ codec: 'opus', sampleRate: 48000, bitrate: 32000 });
  for (const config of tries) {
    const full = { ...config, numberOfChannels: 1 };
    try {
      if ((await AudioEncoder.isConfigSupported(full)).supported) {
        if (full.codec === 'opus') {
          return full;
        }
        // No browser tells its AAC encoder's priming: it is measured.
        const priming = await MeasurePriming(full);
        if (priming !== null) {
          return { ...full, priming };
        }
      }
    } catch {
      // Not this one.
    }
  }
  return null;
}

// How many samples an AAC encoder puts in front of the sound: a burst of
// sound encoded and decoded again, and found in the output by correlation.
// Null when the browser cannot decode what it encoded at the same rate, or
// the burst is not found.
async function MeasurePriming(config) {
  // A sweep from 200 Hz up to 30 % of the rate: tonal, so that a perceptual
  // codec keeps its waveform, and alike with itself at no other shift.
  // Silence behind it, as much as the search looks for: WebKitGTK's
  // encoder keeps back the last frame it has not filled when flushed.
  const length = Math.round(config.sampleRate / 4);
  const burst = new Float32Array(length + kLongestPriming + 2 * kAacFrame);
  const [low, high] = [200 / config.sampleRate, 0.3];
  for (let i = 0; i < length; ++i) {
    burst[i] = 0.5 * Math.sin(2 * Math.PI * (low * i + ((high - low) * i * i) / (2 * length)));
  }
  const chunks = [];
  let description = null;
  const encoder = new AudioEncoder({
    output: (chunk, metadata) => {
      chunks.push(chunk);
      description = metadata?.decoderConfig?.description ?? description;
    },
    error: () => {},
  });
  const decoded = [];
  let decoder = null;
  let sameRate = true;
  try {
    encoder.configure(config);
    encoder.encode(new AudioData({
      format: 'f32', sampleRate: config.sampleRate, numberOfFrames: burst.length,
      numberOfChannels: 1, timestamp: 0, data: burst,
    }));
    await encoder.flush();
    decoder = new AudioDecoder({
      output: (data) => {
        sameRate &&= data.sampleRate === config.sampleRate;
        // As 16-bit samples, plenty to find the burst by: WebKitGTK's copy
        // to floats in a worker brings down its web process.
        const samples = new Int16Array(data.numberOfFrames);
        data.copyTo(samples, { planeIndex: 0, format: 's16' });
        decoded.push(Float32Array.from(samples, (sample) => sample / 32768));
        data.close();
      },
      error: () => {},
    });
    decoder.configure({
      codec: config.codec, sampleRate: config.sampleRate, numberOfChannels: 1,
      ...(description ? { description } : {}),
    });
    for (const chunk of chunks) {
      decoder.decode(chunk);
    }
    await decoder.flush();
  } catch {
    return null;
  } finally {
    encoder.close();
    decoder?.close();
  }
  if (!sameRate) {
    return null;
  }
  const output = new Float32Array(decoded.reduce((sum, piece) => sum + piece.length, 0));
  decoded.reduce((at, piece) => (output.set(piece, at), at + piece.length), 0);
  // The burst must come back clearly, at a third of its own energy at least.
  let best = null;
  let bestScore = 0;
  for (let i = 0; i < length; i += 4) {
    bestScore += (burst[i] * burst[i]) / 3;
  }
  for (let lag = 0; lag + length <= output.length && lag <= kLongestPriming; ++lag) {
    let score = 0;
    for (let i = 0; i < length; i += 4) {
      score += output[lag + i] * burst[i];
    }
    if (score > bestScore) {
      [best, bestScore] = [lag, score];
    }
  }
  return best;
}

// The H.264 stream's description (avcC, ISO/IEC 14496-15) from the
// parameter sets its first key frame carries, where it carries them: they
// are what a decoder reads, and Firefox's own description doubles each
// set's first byte (and counts it). Null where the frame carries none.
// frame: a sample of NAL units behind 4-byte lengths.
function AvcDescriptionOf(frame) {
  const sets = { 7: [], 8: [] }; // sequence, picture parameter sets
  for (let at = 0; at + 4 < frame.length;) {
    const length = ((frame[at] << 24) | (frame[at + 1] << 16) | (frame[at + 2] << 8) |
      frame[at + 3]) >>> 0;
    if (length === 0 || at + 4 + length > frame.length) {
      return null; // not lengths of 4 bytes
    }
    sets[frame[at + 4] & 0x1f]?.push(frame.subarray(at + 4, at + 4 + length));
    at += 4 + length;
  }
  const [sequence, picture] = [sets[7], sets[8]];
  if (sequence.length === 0 || picture.length === 0 || sequence[0].length < 4) {
    return null;
  }
  const bytes = [1, sequence[0][1], sequence[0][2], sequence[0][3], 0xff, 0xe0 | sequence.length];
  const Put = (set) => bytes.push(set.length >> 8, set.length & 0xff, ...set);
  sequence.forEach(Put);
  bytes.push(picture.length);
  picture.forEach(Put);
  return Uint8Array.from(bytes);
}
