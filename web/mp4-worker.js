// Save as MP4, the worker's side (loaded by worker.js): the movie's JPEG
// frames decoded (ImageDecoder, or createImageBitmap) and encoded to H.264
// with the browser's VideoEncoder, its 8-bit sound encoded to AAC-LC where
// the browser's AudioEncoder has it, else to Opus, and every coded sample
// handed to the engine's Mp4Writer (Mp4ForPage.cpp), whose bytes go to the
// disk as they come: into the file the user picked (File System Access)
// where the page gave one, else into a Blob of a few large parts.
//
// The page's job (one of its queue, jobs.js; Cancel ends the worker):
//   mp4  job, file, pictures (Float64Array of start, end per frame), sound
//        (Float64Array of start, end per slice of the camera's sound),
//        soundRate (0: unknown), width, height, frameTimeScale,
//        frameDuration, handle (a FileSystemFileHandle, or null)
// and what this script tells of it, each with job:
//   mp4Started  video (its codec), sound (its codec's name, or ''), noSound
//               (why there is none, or '')
//   mp4Progress percent
//   mp4Done     size, blob (null when written to the picked file)
//   mp4Failed   text
'use strict';

const mp4Jobs = new Map(); // job number → its state, while it runs

// Frames decoded ahead of the encoder, and what each encoder may hold.
const kFramesInFlight = 4;
const kEncoderQueue = 8;
// The movie is read in blocks of this size: each read costs the browser a
// fixed time whatever its size.
const kMp4ReadBlock = 4 << 20;
// Sound is handed to the encoder in pieces of about this many seconds.
const kSoundPiece = 0.5;
// Samples in a frame of Opus as the browsers code it (20 ms at 48 kHz),
// and the most frames an encoder keeps back when flushed.
const kOpusFrame = 960;
const kSoundHeldBack = 4;

// The movie's bytes, read forward a block at a time.
class MovieReader {
  constructor(file) {
    this.file = file;
    this.block = null;
    this.start = 0;
  }

  async Bytes(start, end) {
    if (!this.block || start < this.start || end > this.start + this.block.length) {
      this.block = null; // the old block may go before the new one comes
      const last = Math.min(this.file.size, start + Math.max(kMp4ReadBlock, end - start));
      this.block = new Uint8Array(await this.file.slice(start, last).arrayBuffer());
      this.start = start;
    }
    return this.block.subarray(start - this.start, end - this.start);
  }
}

// 8-bit unsigned samples at one rate as floating point at another (linear
// interpolation; the same rate passes through).
class SoundSamples {
  constructor(from, to) {
    this.step = from / to;
    this.next = 0; // the next output sample's number
    this.base = 0; // the number of the first input sample held
    this.held = new Float32Array(0);
  }

  Push(bytes) {
    const input = new Float32Array(this.held.length + bytes.length);
    input.set(this.held);
    for (let i = 0; i < bytes.length; ++i) {
      input[this.held.length + i] = (bytes[i] - 128) / 128;
    }
    if (this.step === 1) {
      this.held = new Float32Array(0);
      return input;
    }
    const output = [];
    for (;;) {
      const time = this.next * this.step - this.base;
      const at = Math.floor(time);
      if (at + 1 >= input.length) {
        break;
      }
      const fraction = time - at;
      output.push(input[at] * (1 - fraction) + input[at + 1] * fraction);
      ++this.next;
    }
    const keep = Math.max(0, Math.min(input.length, Math.floor(this.next * this.step - this.base)));
    this.held = input.slice(keep);
    this.base += keep;
    return Float32Array.from(output);
  }
}

// Resolves once encoder holds fewer than kEncoderQueue inputs.
async function Room(encoder) {
  while (encoder.encodeQueueSize >= kEncoderQueue) {
    await new Promise((resolve) => {
      encoder.addEventListener('dequeue', resolve, { once: true });
      setTimeout(resolve, 5); // where the browser has no dequeue event
    });
  }
}

async function DecodeJpeg(bytes) {
  if (typeof ImageDecoder !== 'undefined') {
    const decoder = new ImageDecoder({ type: 'image/jpeg', data: bytes });
    try {
      return (await decoder.decode()).image;
    } finally {
      decoder.close();
    }
  }
  return createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
}

// The pre-skip an Opus identification header tells (0 where none is
// known yet).
function OpusPreSkip(header) {
  return header?.length >= 12 ? header[10] | (header[11] << 8) : 0;
}

function PostMp4(type, job, fields = {}) {
  postMessage({ type, job, ...fields });
}

// Hands bytes to the engine's room for them; returns their size.
function IntoEngine(module, bytes) {
  const at = module.ccall('KorvexMp4Space', 'number', ['number'], [bytes.length]);
  module.HEAPU8.set(bytes, at);
  return bytes.length;
}

// A copy of a BufferSource's bytes.
function BytesOf(source) {
  return ArrayBuffer.isView(source) ?
    new Uint8Array(source.buffer.slice(source.byteOffset, source.byteOffset + source.byteLength)) :
    new Uint8Array(source.slice(0));
}

function Copy(chunk) {
  const bytes = new Uint8Array(chunk.byteLength);
  chunk.copyTo(bytes);
  return bytes;
}

async function MakeMp4(module, message, job) {
  const { file, pictures, sound, width, height, frameTimeScale, frameDuration } = message;
  const frames = pictures.length / 2;
  const fps = frameTimeScale / frameDuration;
  let pictureBytes = 0;
  for (let i = 0; i < pictures.length; i += 2) {
    pictureBytes += pictures[i + 1] - pictures[i];
  }
  let cameraSamples = 0;
  for (let i = 0; i < sound.length; i += 2) {
    cameraSamples += sound[i + 1] - sound[i];
  }
  // H.264 takes a third of what the camera's JPEG frames take, at least 0.1
  // bit a pixel: the same pictures to the eye, in well under half the size.
  const jpegRate = (pictureBytes * 8 * fps) / frames;
  const bitrate = Math.round(Math.max(jpegRate / 3, width * height * fps * 0.1));
  const videoConfig = await ChooseVideo(width, height, fps, bitrate);
  if (!videoConfig) {
    PostMp4('mp4Failed', job.id, {
      text: 'This browser cannot encode H.264 video, so it cannot make an MP4 here ' +
        '(Chrome, Edge, Firefox and Safari can). Download all saves every frame and the sound.',
    });
    return;
  }
  let soundConfig = null;
  let noSound = '';
  if (cameraSamples === 0) {
    noSound = 'the movie has no sound';
  } else if (!message.soundRate) {
    noSound = 'the movie does not say its sound\'s rate';
  } else {
    soundConfig = await ChooseSound(message.soundRate);
    if (!soundConfig) {
      noSound = 'this browser cannot encode sound, but the Sound button saves it as a WAV file';
    }
  }
  const opus = soundConfig?.codec === 'opus';
  PostMp4('mp4Started', job.id, {
    video: videoConfig.codec, sound: soundConfig ? (opus ? 'Opus' : 'AAC') : '', noSound,
  });

  // The encoder tried on the first second's frames, and held to the rate.
  const reader = new MovieReader(file);
  const trial = [];
  try {
    for (let i = 0; i < Math.min(frames, Math.ceil(fps)); ++i) {
      trial.push(await DecodeJpeg(await reader.Bytes(pictures[2 * i], pictures[2 * i + 1])));
    }
    videoConfig.bitrate = await HeldRate(videoConfig, trial, fps);
  } finally {
    trial.forEach((image) => image.close());
  }

  const writable = message.handle ? await message.handle.createWritable() : null;
  job.output = new Mp4Output(writable);
  const output = job.output;

  // Coded samples wait here until both encoders have told their
  // configuration, which the writer needs first.
  let videoDescription = null;
  let soundDescription = null;
  let begun = false;
  const waiting = [];
  let failure = null;
  const frameNumber = (timestamp) =>
    Math.round((timestamp * frameTimeScale) / (frameDuration * 1e6));
  const Hand = (kind, bytes, key, timestamp) => {
    const size = IntoEngine(module, bytes);
    if (kind === 'video') {
      module.ccall('KorvexMp4Frame', null, ['number', 'number', 'number', 'number'],
        [job.id, size, key ? 1 : 0, frameNumber(timestamp)]);
    } else {
      module.ccall('KorvexMp4Sound', null, ['number', 'number'], [job.id, size]);
    }
  };
  const Begin = () => {
    if (begun || !videoDescription || (soundConfig && !soundDescription)) {
      return;
    }
    const config = soundDescription ?? new Uint8Array(0);
    const room = new Uint8Array(videoDescription.length + config.length);
    room.set(videoDescription);
    room.set(config, videoDescription.length);
    IntoEngine(module, room);
    const ok = module.ccall('KorvexMp4Begin', 'number',
      ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'number', 'number',
        'number', 'number', 'number', 'number'],
      [job.id, width, height, frameTimeScale, frameDuration, videoDescription.length,
        soundConfig ? (opus ? 2 : 1) : 0, opus ? 48000 : soundConfig?.sampleRate ?? 0, 1,
        config.length, soundConfig?.priming ?? 0, cameraSamples, message.soundRate]);
    if (!ok) {
      throw new Error('the browser\'s Opus encoder described its stream in a way not known here');
    }
    begun = true;
    for (const sample of waiting.splice(0)) {
      Hand(...sample);
    }
  };
  let soundCoded = 0; // the sound's frames the encoder has given
  const Take = (kind, chunk, metadata) => {
    soundCoded += kind === 'sound' ? 1 : 0;
    try {
      const description = metadata?.decoderConfig?.description;
      const sample = [kind, Copy(chunk), chunk.type === 'key', chunk.timestamp];
      if (description && kind === 'video' && !videoDescription) {
        videoDescription = AvcDescriptionOf(sample[1]) ?? BytesOf(description);
      }
      if (description && kind === 'sound' && !soundDescription) {
        soundDescription = BytesOf(description);
      }
      Begin();
      if (begun) {
        Hand(...sample);
      } else {
        waiting.push(sample);
      }
    } catch (error) {
      failure ??= error;
    }
  };
  const videoEncoder = new VideoEncoder({
    output: (chunk, metadata) => Take('video', chunk, metadata),
    error: (error) => { failure ??= error; },
  });
  videoEncoder.configure(videoConfig);
  const soundEncoder = soundConfig && new AudioEncoder({
    output: (chunk, metadata) => Take('sound', chunk, metadata),
    error: (error) => { failure ??= error; },
  });
  const { priming, ...soundSettings } = soundConfig ?? {};
  soundEncoder?.configure(soundSettings);
  const samples = soundConfig && new SoundSamples(message.soundRate, soundConfig.sampleRate);
  let soundPending = [];
  let soundPendingLength = 0;
  let soundFed = 0;
  // The sound's frames, and what the encoder puts in front of the sound.
  const soundFrame = opus ? kOpusFrame : kAacFrame;
  const Priming = () => (opus ? OpusPreSkip(soundDescription) : soundConfig.priming);
  const AddSilence = (samples) => {
    soundPending.push(new Float32Array(samples));
    soundPendingLength += samples;
  };
  const FeedSound = (last) => {
    if (soundEncoder && last) {
      // Silence up to the end of the last frame: an encoder may keep back
      // a frame it has not filled (see the flush below).
      const held = (Priming() + soundFed + soundPendingLength) % soundFrame;
      AddSilence((soundFrame - held) % soundFrame);
    }
    if (!soundEncoder || soundPendingLength === 0 ||
      (!last && soundPendingLength < kSoundPiece * soundConfig.sampleRate)) {
      return;
    }
    const data = new Float32Array(soundPendingLength);
    soundPending.reduce((at, piece) => (data.set(piece, at), at + piece.length), 0);
    const audio = new AudioData({
      format: 'f32', sampleRate: soundConfig.sampleRate, numberOfFrames: data.length,
      numberOfChannels: 1, timestamp: Math.round((soundFed * 1e6) / soundConfig.sampleRate), data,
    });
    soundEncoder.encode(audio);
    audio.close();
    soundFed += data.length;
    soundPending = [];
    soundPendingLength = 0;
  };

  // The frames and the sound's slices in the movie's order, so that the
  // movie is read once, forward.
  const reads = [];
  for (let i = 0; i < frames; ++i) {
    reads.push([pictures[2 * i], pictures[2 * i + 1], i]);
  }
  for (let i = 0; soundEncoder && i < sound.length; i += 2) {
    reads.push([sound[i], sound[i + 1], -1]);
  }
  reads.sort((a, b) => a[0] - b[0]);
  const keyInterval = Math.max(1, Math.round(2 * fps));
  const timestamp = (i) => Math.round((i * frameDuration * 1e6) / frameTimeScale);
  const decoding = [];
  let encoded = 0;
  let percent = -1;
  const EncodeNext = async () => {
    const image = await decoding.shift();
    const frame = new VideoFrame(image, {
      timestamp: timestamp(encoded), duration: timestamp(encoded + 1) - timestamp(encoded),
    });
    image.close();
    await Room(videoEncoder);
    videoEncoder.encode(frame, { keyFrame: encoded % keyInterval === 0 });
    frame.close();
    ++encoded;
    const now = Math.floor((encoded * 100) / frames);
    if (now !== percent) {
      percent = now;
      PostMp4('mp4Progress', job.id, { percent });
    }
  };
  try {
    for (const [start, end, frame] of reads) {
      if (failure) {
        throw failure;
      }
      const bytes = await reader.Bytes(start, end);
      if (frame < 0) {
        const piece = samples.Push(bytes);
        soundPending.push(piece);
        soundPendingLength += piece.length;
        FeedSound(false);
        if (soundEncoder) {
          await Room(soundEncoder);
        }
        continue;
      }
      const decoded = DecodeJpeg(bytes);
      decoded.catch(() => {}); // awaited in turn below
      decoding.push(decoded);
      if (decoding.length >= kFramesInFlight) {
        await EncodeNext();
      }
      await output.Keep();
    }
    while (decoding.length > 0) {
      await EncodeNext();
    }
    const soundSamples = soundFed + soundPendingLength;
    FeedSound(true);
    await Promise.all([videoEncoder.flush(), soundEncoder?.flush()]);
    // WebKitGTK's encoders keep back the last frame or two when flushed: a
    // frame of silence more at a time until all of the sound is out.
    for (let more = 0; soundEncoder && more < kSoundHeldBack &&
      soundCoded * soundFrame < Priming() + soundSamples; ++more) {
      AddSilence(soundFrame);
      FeedSound(true);
      await soundEncoder.flush();
    }
    if (failure) {
      throw failure;
    }
    if (!begun) {
      throw new Error('the browser\'s encoder did not describe its stream');
    }
    module.ccall('KorvexMp4Finish', null, ['number'], [job.id]);
    const blob = await output.Close();
    PostMp4('mp4Done', job.id, { size: output.size, blob });
  } finally {
    for (const pending of decoding) {
      pending.then((image) => image.close(), () => {});
    }
    if (videoEncoder.state !== 'closed') {
      videoEncoder.close();
    }
    if (soundEncoder && soundEncoder.state !== 'closed') {
      soundEncoder.close();
    }
  }
}

// {type: 'mp4', ...}: see the top. Resolves when the MP4 is written, or
// told as failed.
async function OnMp4(module, message) {
  const job = { id: message.job, output: null };
  mp4Jobs.set(job.id, job);
  module.korvexMp4Write ??= (number, bytes) => mp4Jobs.get(number)?.output?.Write(bytes);
  try {
    await MakeMp4(module, message, job);
  } catch (error) {
    module.ccall('KorvexMp4Drop', null, ['number'], [job.id]);
    await job.output?.Abort();
    PostMp4('mp4Failed', job.id, {
      text: `The MP4 could not be made: ${error?.message || error}.`,
    });
  } finally {
    mp4Jobs.delete(job.id);
  }
}
