#!/usr/bin/env python3
"""The layering check: no library of src/ uses a library it may not use.

Reads the allowed edges from layers.txt (beside this script), checks that
docs/ARCHITECTURE.md's table says the same, then
- reads `nm` of every project static library given with --lib folder=path and fails
  on each symbol a library uses that only libraries it may not use define (symbols
  no project library defines - the system's, Qt's, the sanitizers' - are ignored);
- reads the includes of src/ and tools/: a file includes only headers of its own
  folder and of the folders it may use; the run-time libraries of tools/ include
  only src/interfaces/ and the sources of src/ they are built from as well (SHARED),
  which in turn include only src/interfaces/, platform/WinTypes.h and one another.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def read_layers(path):
    layers = collections.OrderedDict()
    targets = {}
    with open(path) as f:
        for line in f:
            line = line.split('#', 1)[0].split()
            if not line:
                continue
            folder, target, uses = line[0], line[1], [u for u in line[2:] if u != '-']
            layers[folder] = uses
            targets[folder] = target
    for folder, uses in layers.items():
        for u in uses:
            if u not in layers:
                sys.exit(f'layers.txt: {folder} uses {u}, which is no folder of the table')
    return layers, targets


def closure(layers):
    allowed = {}
    for folder in layers:
        seen, todo = set(), list(layers[folder])
        while todo:
            u = todo.pop()
            if u not in seen:
                seen.add(u)
                todo.extend(layers[u])
        if folder in seen:
            sys.exit(f'layers.txt: {folder} reaches itself; the libraries must stay acyclic')
        allowed[folder] = seen
    return allowed


def architecture_table(path):
    """The rows `src/<folder>` | ... | may use of the table in ARCHITECTURE.md."""
    rows = {}
    with open(path) as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip('|').split('|')]
            if len(cells) < 3:
                continue
            m = re.fullmatch(r'`src/([a-z/]+)/`', cells[0])
            if not m:
                continue
            uses = re.findall(r'`([a-z/]+)`', cells[-1])
            rows[m.group(1)] = sorted(uses)
    return rows


def read_symbols(libs):
    """Per library: symbols defined, and symbols used with the objects that use them."""
    defined = collections.defaultdict(set)
    used = {}
    for folder, path in libs.items():
        out = subprocess.run(['nm', '-P', '-A', path], capture_output=True, text=True, check=True).stdout
        uses = collections.defaultdict(set)
        for line in out.splitlines():
            head, _, rest = line.partition(': ')
            parts = rest.split()
            if len(parts) < 2:
                continue
            symbol, kind = parts[0], parts[1]
            obj = head[head.find('[') + 1:-1] if '[' in head else os.path.basename(head)
            if kind == 'U':
                uses[symbol].add(obj)
            elif kind in 'TDBRVWGSiu':
                defined[symbol].add(folder)
        used[folder] = uses
    return defined, used


def demangle(names):
    if not names:
        return []
    out = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True).stdout
    return out.splitlines()


def symbol_faults(libs, allowed):
    defined, used = read_symbols(libs)
    faults = []
    for folder in libs:
        for symbol, objects in sorted(used[folder].items()):
            owners = defined.get(symbol)
            if not owners or folder in owners or owners & allowed[folder]:
                continue
            faults.append((folder, sorted(owners), symbol, sorted(objects)))
    names = demangle([f[2] for f in faults])
    return [f'{folder} ({", ".join(objs)}) uses {name}, defined only in {", ".join(owners)}'
            for (folder, owners, _, objs), name in zip(faults, names)]


# What the command-line programs of tools/ may include beyond src/interfaces/.
TOOL_HEADERS = {
    'devcode': ('platform/',),
    'qxdev': ('platform/', 'acquisition/serial/', 'context/DeviceTypes.h'),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Sources of src/ that a run-time library of tools/ builds in with its own code (the export
# library: the exchange file's lines, the workbook writer and its layout), as header names.
SHARED = {'exchange/ExportLines.h', 'exchange/Workbook.h', 'exchange/ExcelExportCmplx.h'}
# What a shared source may include besides the other shared ones: no library of the program.
SHARED_MAY_INCLUDE = {'platform/WinTypes.h'}


def shared_faults(src):
    faults = []
    for header in sorted(SHARED):
        for name in (header, header[:-2] + '.cpp'):
            full = os.path.join(src, name)
            if not os.path.exists(full):
                continue
            with open(full, errors='replace') as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                if inc.split('/', 1)[0] == 'interfaces' or inc in SHARED or inc in SHARED_MAY_INCLUDE:
                    continue
                faults.append(f'src/{name} includes "{inc}"; a source the run-time libraries are built from '
                              f'includes only src/interfaces/, platform/WinTypes.h and the other shared sources')
    return faults


def folder_of(path, folders):
    """The folder of the table a path under src/ belongs to (the longest match)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def include_faults(root, layers, allowed):
    faults = []
    src = os.path.join(root, 'src')
    folders = list(layers)
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, src)
            here = folder_of(os.path.dirname(rel), folders)
            if here is None:
                continue   # src/main.cpp: the executable's wiring uses everything
            with open(full, errors='replace') as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                there = folder_of(os.path.dirname(header), folders)
                if there is None or there == here or there in allowed[here]:
                    continue
                faults.append(f'src/{rel} includes "{header}" ({there}), which {here} may not use')
    tools = os.path.join(root, 'tools')
    for dirpath, _, files in os.walk(tools):
        rel_dir = os.path.relpath(dirpath, tools)
        # The command-line programs of tools/ may use the platform layer (the detection
        # program also the serial sensors' probes and the device codes); the run-time
        # libraries the program loads are built against src/interfaces/ alone.
        tool = rel_dir.split(os.sep)[0]
        extra = TOOL_HEADERS.get(tool, ())
        for name in sorted(files):
            if not name.endswith(('.h', '.cpp')):
                continue
            full = os.path.join(dirpath, name)
            with open(full, errors='replace') as f:
                text = f.read()
            for header in INCLUDE.findall(text):
                if header.startswith('interfaces/') or header.startswith(extra) or header in SHARED or '/' not in header:
                    continue
                faults.append(f'tools/{os.path.relpath(full, tools)} includes "{header}"; '
                              f'tools/ include only src/interfaces/{" and " + ", ".join(extra) if extra else ""}')
    return faults + shared_faults(src)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--source-root', required=True)
    ap.add_argument('--lib', action='append', default=[], metavar='FOLDER=PATH')
    args = ap.parse_args()

    layers, _ = read_layers(os.path.join(HERE, 'layers.txt'))
    allowed = closure(layers)
    faults = []

    doc = os.path.join(args.source_root, 'docs', 'ARCHITECTURE.md')
    table = architecture_table(doc)
    for folder, uses in layers.items():
        if table.get(folder) != sorted(uses):
            faults.append(f'docs/ARCHITECTURE.md: src/{folder}/ may use {table.get(folder)}, '
                          f'layers.txt says {sorted(uses)}')
    for folder in table:
        if folder not in layers:
            faults.append(f'docs/ARCHITECTURE.md: src/{folder}/ is not in layers.txt')

    libs = {}
    for item in args.lib:
        folder, _, path = item.partition('=')
        if folder not in layers:
            faults.append(f'--lib {folder}: no folder of layers.txt')
        else:
            libs[folder] = path
    faults += symbol_faults(libs, allowed)
    faults += include_faults(args.source_root, layers, allowed)

    for fault in faults:
        print(fault)
    print(f'{len(faults)} layering faults in {len(libs)} libraries')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
