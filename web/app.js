// The page's thread: takes what the user chooses or drops to the worker and
// shows what the worker says, one card per movie, and for a folder one card
// more, which saves all its movies in one ZIP. Every rule of the program
// (frames, names, rates, refusals) is the engine's, in the worker; the jobs
// for it (a list of what was chosen, each movie's walk, a repair, a folder's
// ZIP) wait in one queue (jobs.js).
import { GroupedByName, TakeOfDrop, TakeOfFiles, TakeOfFolder } from './choose.js';
import { MovieCard, ProblemCard } from './card.js';
import { Jobs } from './jobs.js';
import { TakeCard } from './take.js';

const list = document.getElementById('movies');
// For the tests and make bench-web: the worker in hand, and the way in for
// a take made by hand.
const page = { worker: null, Take, GroupedByName };
window.korvexPage = page;
const jobs = new Jobs((worker) => {
  page.worker = worker;
});

// A take ({groups, folder}, choose.js): the worker lists its movies, each
// gets a card and a walk of its own; a folder's take gets its card above
// them.
function Take(take) {
  if (take.groups.length === 0) {
    return;
  }
  const chosen = take.groups.flatMap((group) => group.arguments);
  const whole = take.folder ? new TakeCard(take.folder, { add: (job) => jobs.Add(job) }) : null;
  if (whole) {
    list.append(whole.element);
  }
  jobs.Add({
    message: { type: 'list', groups: take.groups },
    name: chosen.length === 1 ? chosen[0] : `${chosen[0]} and the rest chosen with it`,
    on: {
      argument: (message) => list.append(ProblemCard(message.text)),
      movie: (message) => {
        const card = Movie(message, take.groups[message.group].files, () => whole?.Settled());
        whole?.Add(message, card);
      },
    },
    onEnd: () => whole?.Listed(),
    onLost: (why) => {
      whole?.element.remove();
      list.append(ProblemCard(`The page's engine failed before it had ` +
        `listed ${chosen.join(', ')}${why ? ` (${why})` : ''}: choose them again.`));
    },
  });
}

// A movie listed: its card, and its walk queued; settled() is told when the
// walk is over, however it ended. groupFiles are the files it was chosen
// with, among which a repair looks for a healthy movie. Returns the card.
function Movie({ path, file }, groupFiles, settled) {
  let walk = null;
  const card = new MovieCard({ path, file }, {
    cancel: () => jobs.Cancel(walk),
    repair: (fps, soundRate) => jobs.Add({
      message: { type: 'repair', movie: 0, path, files: groupFiles, fps, soundRate },
      name: path,
      first: true,
      on: {
        repairing: (message) => card.OnRepairing(message),
        repaired: (message) => card.OnRepaired(message),
        unrepaired: (message) => card.OnUnrepaired(message),
      },
      onWait: (running) => card.OnRepairWaiting(running),
      onStart: () => card.OnRepairStart(),
      onCancel: () => card.OnRepairCancelled(),
      onLost: (why) => card.OnRepairLost(why),
    }),
    cancelRepair: (job) => jobs.Cancel(job),
    // Save as MP4 (mp4.js): its job queued as any other, and cancelled.
    mp4: { add: (job) => jobs.Add(job), cancel: (job) => jobs.Cancel(job) },
  });
  list.append(card.element);
  walk = jobs.Add({
    message: { type: 'walk', path, file },
    name: path,
    on: {
      progress: (message) => card.OnProgress(message),
      done: (message) => {
        // Read by make bench-web.
        window.korvexWorkerHeap = message.heapBytes;
        window.korvexWorkerReadAhead = message.readAheadBytes;
        card.OnDone(message);
      },
      refused: (message) => card.OnProblem(message.text),
      failed: (message) => card.OnProblem(message.text),
    },
    onStart: () => card.OnStart(),
    onEnd: () => {
      card.OnWalkEnded();
      settled();
    },
    onCancel: () => {
      card.OnCancelled();
      settled();
    },
    onLost: (why) => {
      card.OnWorkerLost(why);
      settled();
    },
  });
  return card;
}

const filesInput = document.getElementById('choose-files');
filesInput.addEventListener('change', () => {
  Take(TakeOfFiles(filesInput.files));
  filesInput.value = '';
});
const folderInput = document.getElementById('choose-folder');
folderInput.addEventListener('change', () => {
  Take(TakeOfFolder(folderInput.files));
  folderInput.value = '';
});

const dropZone = document.body;
dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
dropZone.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
dropZone.addEventListener('drop', async (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  Take(await TakeOfDrop(event.dataTransfer));
});

// Offline once loaded.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js');
}
