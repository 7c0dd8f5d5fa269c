// The page's thread: takes what the user chooses or drops to the worker and
// shows what the worker says, one card per movie. Every rule of the program
// (frames, names, rates, refusals) is the engine's, in the worker.
import { TakeOfDrop, TakeOfFiles, TakeOfFolder } from './choose.js';
import { MovieCard, ProblemCard } from './card.js';
import { Mp4Handlers } from './mp4.js';

const worker = new Worker('worker.js');
const list = document.getElementById('movies');
const cards = new Map(); // movie number → MovieCard
const takes = []; // take number → its files, for a repair that needs them again

// What the worker tells, by message type.
const handlers = {
  argument: (message) => list.append(ProblemCard(message.text)),
  movie: (message) => {
    const { movie, path, take } = message;
    // The repair reads the movie again, and the movies chosen with it.
    const repair = (fps, soundRate) =>
      worker.postMessage({ type: 'repair', movie, path, files: takes[take], fps, soundRate });
    const card = new MovieCard(message, repair);
    cards.set(message.movie, card);
    list.append(card.element);
  },
  progress: (message) => cards.get(message.movie).OnProgress(message),
  done: (message) => {
    window.korvexWorkerHeap = message.heapBytes; // read by make bench-web
    cards.get(message.movie).OnDone(message);
  },
  refused: (message) => cards.get(message.movie).OnProblem(message.text),
  failed: (message) => cards.get(message.movie).OnProblem(message.text),
  repairing: (message) => cards.get(message.movie).OnRepairing(message),
  repaired: (message) => cards.get(message.movie).OnRepaired(message),
  unrepaired: (message) => cards.get(message.movie).OnUnrepaired(message),
};

Object.assign(handlers, Mp4Handlers((message, transfer) => worker.postMessage(message, transfer)));

worker.onmessage = ({ data }) => handlers[data.type]?.(data);
worker.onerror = (event) => {
  // The engine itself broke: no movie in hand will be told of again.
  for (const card of cards.values()) {
    card.OnWorkerLost(event.message);
  }
};

function Take(take) {
  if (take.arguments.length > 0) {
    takes.push(take.files);
    worker.postMessage({ type: 'take', take: takes.length - 1, ...take });
  }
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
