// What the user chose, as korvex-cli -r's arguments: each chosen file stands
// for itself, each folder for the movies of its whole tree (the engine's
// rule, applied in the worker to every file handed to it).
//
// A take is {groups: [{arguments, files: [{path, file}]}], and folder, the
// folder's name, when one folder was chosen}: the worker mounts each group in
// a folder of its own and takes its arguments relative to it, so items of
// the same name (two memory cards' DCIM folders) never meet.
// Items chosen together share a group wherever their names allow, since a
// repair looks for healthy movies among the files of the movie's group.

// Files chosen through <input type="file" multiple>: one folder's files.
export function TakeOfFiles(fileList) {
  const files = [...fileList].map((file) => ({ path: file.name, file }));
  return { groups: files.length > 0 ? [{ arguments: files.map(({ path }) => path), files }] : [] };
}

// A folder chosen through <input type="file" webkitdirectory>: every file
// comes with its path under the folder, "DCIM/P1010001.MOV".
export function TakeOfFolder(fileList) {
  const files = [...fileList].map((file) => ({ path: file.webkitRelativePath, file }));
  const folders = [...new Set(files.map(({ path }) => path.split('/')[0]))];
  return {
    groups: files.length > 0 ? [{ arguments: folders, files }] : [],
    folder: folders.length === 1 ? folders[0] : null,
  };
}

// What was dropped: files, and folders with every file of their tree (the
// engine picks the movies among them). The items' entries must be taken
// before the drop handler returns.
export async function TakeOfDrop(dataTransfer) {
  const entries = [...dataTransfer.items]
    .filter((item) => item.kind === 'file')
    .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
  if (entries.some((entry) => entry === null)) {
    return TakeOfFiles(dataTransfer.files); // no entries here: files only
  }
  const items = [];
  for (const entry of entries) {
    const files = [];
    if (entry.isFile) {
      files.push({ path: entry.name, file: await FileOf(entry) });
    } else {
      await AddTree(entry, entry.name, files);
    }
    items.push({ name: entry.name, files });
  }
  const folder = entries.length === 1 && entries[0].isDirectory ? entries[0].name : null;
  return { ...GroupedByName(items), folder };
}

// Items ({name, files}) in groups where no two share a name: each in the
// first group that has no item of its name yet.
export function GroupedByName(items) {
  const groups = [];
  for (const { name, files } of items) {
    let group = groups.find((candidate) => !candidate.arguments.includes(name));
    if (!group) {
      group = { arguments: [], files: [] };
      groups.push(group);
    }
    group.arguments.push(name);
    group.files.push(...files);
  }
  return { groups };
}

// Every file below folder, at its path from the folder dropped.
async function AddTree(folder, path, files) {
  for (const child of await EntriesOf(folder)) {
    const childPath = `${path}/${child.name}`;
    if (child.isFile) {
      files.push({ path: childPath, file: await FileOf(child) });
    } else if (child.isDirectory) {
      await AddTree(child, childPath, files);
    }
  }
}

function FileOf(entry) {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

// Every entry of a folder: readEntries gives them a batch at a time.
async function EntriesOf(folder) {
  const reader = folder.createReader();
  const all = [];
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) {
      return all;
    }
    all.push(...batch);
  }
}
