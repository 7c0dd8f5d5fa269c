// The engine's worker and the jobs waiting for it, one at a time: a list of
// what was chosen, the walk of one movie, a repair. A job can be cancelled
// waiting or running (the worker then goes, and a new one takes the jobs
// still waiting); a worker that dies fails every job it held and a new one
// takes the next. The worker's own script (worker.js) tells the protocol.

let nextJob = 0;

export class Jobs {
  // onWorker(worker), when given, hears of every worker started, and of
  // null when one dies (the tests and make bench-web read it).
  constructor(onWorker = () => {}) {
    this.onWorker = onWorker;
    this.running = null;
    this.waiting = [];
    this.Start();
  }

  // Queues a job: {message (the worker's, without job), name (what it
  // works on, told to the jobs waiting behind it), first (a repair: it goes
  // before the walks waiting), on: {message type → handler}, and when given,
  // onStart(), onWait(runningName), onEnd(), onCancel(), onLost(why)}.
  // Returns the job, for Cancel.
  Add(job) {
    job.id = nextJob++;
    if (job.first) {
      const at = this.waiting.findIndex((waiting) => !waiting.first);
      this.waiting.splice(at < 0 ? this.waiting.length : at, 0, job);
    } else {
      this.waiting.push(job);
    }
    this.Next();
    return job;
  }

  // Ends job, waiting or running; its onCancel is told. A job already over
  // is left alone.
  Cancel(job) {
    if (job === this.running) {
      this.running = null;
      this.worker.terminate();
      this.Start();
    } else {
      const at = this.waiting.indexOf(job);
      if (at < 0) {
        return;
      }
      this.waiting.splice(at, 1);
    }
    job.onCancel?.();
    this.Next();
  }

  Start() {
    const worker = new Worker('worker.js');
    worker.onmessage = ({ data }) => {
      if (worker === this.worker) {
        this.OnMessage(data);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker === this.worker) {
        this.Lost(event.message);
      }
    };
    this.worker = worker;
    this.onWorker(worker);
  }

  OnMessage(message) {
    if (message.type === 'broken') {
      this.Lost(message.text);
      return;
    }
    const job = this.running;
    if (!job || message.job !== job.id) {
      return;
    }
    if (message.type === 'finished') {
      this.running = null;
      job.onEnd?.();
      this.Next();
      return;
    }
    job.on[message.type]?.(message);
  }

  // The worker died: every job it held or queued fails, and a new worker
  // starts with the next job (not at once: a worker that cannot even load
  // would die again and again).
  Lost(why) {
    this.worker.terminate();
    this.worker = null;
    this.onWorker(null);
    const lost = [this.running, ...this.waiting].filter((job) => job);
    this.running = null;
    this.waiting = [];
    for (const job of lost) {
      job.onLost?.(why || '');
    }
  }

  Next() {
    if (!this.running && this.waiting.length > 0) {
      if (!this.worker) {
        this.Start();
      }
      this.running = this.waiting.shift();
      const { message, id } = this.running;
      this.worker.postMessage({ ...message, job: id });
      this.running.onStart?.();
    }
    if (this.running) {
      for (const job of this.waiting) {
        if (job.onWait && job.told !== this.running.name) {
          job.told = this.running.name;
          job.onWait(this.running.name);
        }
      }
    }
  }
}
