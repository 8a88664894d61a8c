#!/usr/bin/env python3
"""The layering check: no library of src/ uses a library it may not use.

Reads the allowed edges from layers.txt (beside this script), checks that
docs/ARCHITECTURE.md's table says the same, then
- reads the CMake link list of every library of src/ and of every program and run-time
  library of tools/: each links only what its row may use, and no library below the
  windows links the Qt Widgets modules;
- reads the includes of src/, tools/ and bench/, each resolved as the compiler resolves
  it (a quoted name against the including file's folder first, then the include
  folders): a file of src/ includes only headers of its own folder and of the folders it
  may use; a program of tools/ or bench/ only headers of what it links (the sources it
  compiles in, and the headers its row names, with what they include in turn); no file
  below the windows includes a header of Qt Widgets, and none asks the user through
  Prompt unless it is still on the list of prompts-to-move.txt, and none asks a question
  of any kind (the buttons or answers of a question, a YesNo of its own): a job below the
  windows returns a verdict, and the windows ask;
- reads `nm` of every project static library given with --lib folder=path and fails on
  each symbol a library uses that only libraries it may not use define (symbols no
  project library defines - the system's, Qt's, the sanitizers' - are ignored), on each
  symbol of Qt Widgets (--widgets-lib) a library below the windows uses, on each `CZelApp`
  member a library other than context and app defines, on each object below the
  windows that calls Prompt without its source on the list, on each object below the
  windows that calls a question (a function named YesNo), and on each use of the
  application object (`theApp`) in the database and exchange libraries;
- and fails on a file of src/database/ or src/exchange/ whose code names `theApp`: what
  those libraries read comes in as an argument, what they make goes out as a result.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The libraries every folder's CMake may link besides the project's: anything not named
# zel_... is outside the project. These Qt modules are the widgets (or bring them).
WIDGET_MODULES = {'Qt6::Widgets', 'Qt::Widgets', 'Qt6::PrintSupport', 'Qt::PrintSupport', 'Qt6::SvgWidgets',
                  'Qt::SvgWidgets', 'Qt6::OpenGLWidgets', 'Qt::OpenGLWidgets'}
# The seam itself: the platform's Prompt is where the windows' handler is installed.
PROMPT_SEAM = {'src/platform/Prompt.h', 'src/platform/Prompt.cpp'}
# The libraries whose code may define members of the application object.
APP_OBJECT_FOLDERS = {'context', 'app'}
# The libraries that reach no application object: their inputs come as arguments.
NO_APP_OBJECT_FOLDERS = {'database', 'exchange'}
APP_OBJECT_USE = re.compile(r'\btheApp\b')
APP_OBJECT_SYMBOL = 'theApp'

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')


# ---------------------------------------------------------------- the table

class Row:
    def __init__(self, folder, target, uses, headers):
        self.folder = folder
        self.target = target
        self.uses = uses
        self.headers = headers   # single headers used for their declarations alone


def read_layers(path):
    rows = collections.OrderedDict()
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split('#', 1)[0].split()
            if not words:
                continue
            if len(words) < 2:
                sys.exit(f'layers.txt:{number}: a row is "folder target uses..."')
            folder, target = words[0], words[1]
            uses = [w for w in words[2:] if w != '-' and not w.startswith('+')]
            headers = [w[1:] for w in words[2:] if w.startswith('+')]
            rows[folder] = Row(folder, None if target == '-' else target, uses, headers)
    for row in rows.values():
        for u in row.uses:
            if u not in rows:
                sys.exit(f'layers.txt: {row.folder} uses {u}, which is no folder of the table')
            if u.startswith('tools/'):
                sys.exit(f'layers.txt: {row.folder} uses {u}; nothing uses a program of tools/')
    return rows


def closure(rows):
    allowed = {}
    for folder, row in rows.items():
        seen, todo = set(), list(row.uses)
        while todo:
            u = todo.pop()
            if u not in seen:
                seen.add(u)
                todo.extend(rows[u].uses)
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


def folder_of(path, folders):
    """The folder of the table a path under src/ belongs to (the longest match)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


# ---------------------------------------------------------------- sources

def strip_comments(text):
    """The text with comments blanked (line breaks kept); string literals stay."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and i + 1 < n and text[i + 1] == '/':
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif c == '/' and i + 1 < n and text[i + 1] == '*':
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def strip_literals(text):
    return re.sub(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', '""', text)


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.M)
PROMPT_USE = re.compile(r'\bPrompt\s*::|\bnamespace\s+Prompt\b')
# A question: the buttons or answers of one, or a function that asks Yes or No.
QUESTION_USE = re.compile(r'\b(YesNo|YesNoCancel|OkCancel|RetryCancel|AbortRetryIgnore|IdYes|IdNo)\b')
# A function named YesNo, as nm writes its name (its length, then the name).
QUESTION_SYMBOL = re.compile(r'5YesNo')

_source_cache = {}


def read_source(path):
    """(includes as (kind, name, line), code without comments and literals)."""
    if path not in _source_cache:
        with open(path, errors='replace') as f:
            text = strip_comments(f.read())
        includes = [(m.group(1), m.group(2).strip(), text.count('\n', 0, m.start()) + 1)
                    for m in INCLUDE.finditer(text)]
        _source_cache[path] = (includes, strip_literals(text))
    return _source_cache[path]


def resolve(including, kind, name, include_dirs):
    """The file the compiler takes for the include, or None (a system, Qt or generated header)."""
    dirs = ([os.path.dirname(including)] if kind == '"' else []) + list(include_dirs)
    for d in dirs:
        candidate = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def rel(root, path):
    return os.path.relpath(path, root).replace(os.sep, '/')


def source_files(top):
    for dirpath, dirnames, files in os.walk(top):
        dirnames.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


# ---------------------------------------------------------------- Qt Widgets

class Widgets:
    def __init__(self, include_root):
        self.names = set()
        if not include_root:
            return
        own = os.path.join(include_root, 'QtWidgets')
        others = set()
        for module in os.listdir(include_root):
            folder = os.path.join(include_root, module)
            if module != 'QtWidgets' and os.path.isdir(folder):
                others.update(os.listdir(folder))
        # Every header of the module, but those another module holds as well (the
        # forwarding headers the Widgets module keeps for classes that moved to Gui).
        self.names = {h for h in os.listdir(own) if h not in others} if os.path.isdir(own) else set()

    def is_header(self, name):
        first = name.split('/', 1)[0]
        return first == 'QtWidgets' or name in self.names


# ---------------------------------------------------------------- CMake

def cmake_commands(path):
    """The commands of a CMakeLists.txt as (name, arguments), comments and quotes read."""
    with open(path) as f:
        text = f.read()
    commands, i, n = [], 0, len(text)
    name_re = re.compile(r'\s*([A-Za-z_][A-Za-z0-9_]*)\s*\(')
    while i < n:
        if text[i] == '#':
            j = text.find('\n', i)
            i = n if j < 0 else j
            continue
        m = name_re.match(text, i)
        if not m:
            i += 1
            continue
        i = m.end()
        args, word, depth = [], '', 1
        while i < n and depth:
            c = text[i]
            if c == '#':
                j = text.find('\n', i)
                i = n if j < 0 else j
                continue
            if c == '"':
                j = i + 1
                while j < n and text[j] != '"':
                    j += 2 if text[j] == '\\' else 1
                word += text[i + 1:j]
                i = j + 1
                continue
            if c == '(':
                depth += 1
            elif c == ')':
                depth -= 1
                if depth == 0:
                    break
            if c.isspace() or c in '()':
                if word:
                    args.append(word)
                word = ''
            else:
                word += c
            i += 1
        if word:
            args.append(word)
        i += 1
        commands.append((m.group(1).lower(), args))
    return commands


def substitute(word, root, here):
    for var in ('PROJECT_SOURCE_DIR', 'CMAKE_SOURCE_DIR'):
        word = word.replace('${' + var + '}', root)
    return word.replace('${CMAKE_CURRENT_SOURCE_DIR}', here)


LINK_KEYWORDS = {'PUBLIC', 'PRIVATE', 'INTERFACE', 'LINK_PUBLIC', 'LINK_PRIVATE'}
SECTION_WORDS = {'SOURCES', 'LIBS', 'PUBLIC_LIBS', 'PRIVATE_LIBS', 'EXCLUDE'}


def sections(args):
    """Keyword sections of a project helper's arguments: {'SOURCES': [...], ...}."""
    out, current = collections.defaultdict(list), None
    for a in args:
        if a in SECTION_WORDS:
            current = a
        elif current:
            out[current].append(a)
    return out


class Unit:
    """A program or library of tools/ or bench/: what it compiles, links and includes from."""
    def __init__(self, name, where):
        self.name = name
        self.where = where          # the CMakeLists.txt that makes it
        self.sources = []
        self.links = []
        self.include_dirs = []


def library_links(root, rows):
    """Per target of the table: the libraries its CMakeLists.txt links, and the file."""
    targets = {row.target: row.folder for row in rows.values() if row.target and not row.folder.startswith('tools/')}
    links = {}
    linked = []
    for path in sorted(source_cmake_files(os.path.join(root, 'src'))):
        for name, args in cmake_commands(path):
            if not args:
                continue
            target = args[0]
            if name in ('zel_folder_library', 'zel_library'):
                s = sections(args[1:])
                links.setdefault(target, (path, []))[1].extend(s['PUBLIC_LIBS'] + s['PRIVATE_LIBS'])
            elif name == 'add_library':
                links.setdefault(target, (path, []))
            elif name == 'target_link_libraries':
                linked.append((target, [a for a in args[1:] if a not in LINK_KEYWORDS]))
    # The executable (src/main.cpp) is the wiring and links the top alone.
    for target, libs in linked:
        if target in links:
            links[target][1].extend(libs)
    return targets, links


def source_cmake_files(top):
    for dirpath, dirnames, files in os.walk(top):
        dirnames.sort()
        if 'CMakeLists.txt' in files:
            yield os.path.join(dirpath, 'CMakeLists.txt')


def tool_units(root):
    """One unit per folder of tools/ with a CMakeLists.txt: every target it makes together."""
    root = os.path.abspath(root)
    tools = os.path.join(root, 'tools')
    units = []
    if not os.path.isdir(tools):
        return units
    for entry in sorted(os.listdir(tools)):
        here = os.path.join(tools, entry)
        cmake = os.path.join(here, 'CMakeLists.txt')
        if not os.path.isfile(cmake):
            continue
        unit = Unit('tools/' + entry, cmake)
        unit.sources = list(source_files(here))
        for name, args in cmake_commands(cmake):
            args = [substitute(a, root, here) for a in args]
            if name in ('add_library', 'add_executable'):
                for a in args[1:]:
                    if a.endswith(SOURCE_SUFFIXES):
                        full = os.path.normpath(a if os.path.isabs(a) else os.path.join(here, a))
                        if full not in unit.sources:
                            unit.sources.append(full)
            elif name == 'target_link_libraries':
                unit.links.extend(a for a in args[1:] if a not in LINK_KEYWORDS)
            elif name == 'target_include_directories':
                unit.include_dirs.extend(os.path.normpath(a) for a in args[1:]
                                         if a not in LINK_KEYWORDS and os.path.isabs(a))
        units.append(unit)
    return units


def bench_units(root):
    """One unit per benchmark program of bench/."""
    root = os.path.abspath(root)
    bench = os.path.join(root, 'bench')
    units = {}
    if not os.path.isdir(bench):
        return []
    for cmake in sorted(source_cmake_files(bench)):
        here = os.path.dirname(cmake)
        for name, args in cmake_commands(cmake):
            args = [substitute(a, root, here) for a in args]
            if not args:
                continue
            if name == 'zel_bench':
                s = sections(args[1:])
                unit = units.setdefault(args[0], Unit('bench ' + args[0], cmake))
                unit.sources += [os.path.normpath(a if os.path.isabs(a) else os.path.join(here, a))
                                 for a in s['SOURCES']]
                unit.links += s['LIBS']
                unit.include_dirs.append(bench)   # the helper's own include folder
            elif name == 'target_link_libraries' and args[0] in units:
                units[args[0]].links += [a for a in args[1:] if a not in LINK_KEYWORDS]
            elif name == 'target_include_directories' and args[0] in units:
                units[args[0]].include_dirs += [os.path.normpath(a) for a in args[1:]
                                                if a not in LINK_KEYWORDS and os.path.isabs(a)]
    return list(units.values())


# ---------------------------------------------------------------- the checks

class Check:
    def __init__(self, root, rows, widgets, prompt_list):
        self.root = os.path.abspath(root)
        self.src = os.path.join(self.root, 'src')
        self.rows = rows
        self.allowed = closure(rows)
        self.layers = [f for f in rows if not f.startswith('tools/')]
        # The windows: the widget side of the platform and every folder that may use it.
        self.windows = {f for f in self.layers if f == 'platform/gui' or 'platform/gui' in self.allowed[f]}
        self.core = [f for f in self.layers if f not in self.windows]
        self.widgets = widgets
        self.prompt_list = prompt_list
        self.targets = {}
        self.faults = []

    def fault(self, text):
        self.faults.append(text)

    def layer_of_file(self, path):
        """The folder of the table a file of src/ belongs to; None outside src/ or for src/ itself."""
        r = rel(self.src, path)
        if r.startswith('../'):
            return None
        return folder_of(os.path.dirname(r), self.layers)

    def may_use(self, folder, other):
        return other == folder or other in self.allowed[folder]

    # ---- the table and the documentation
    def table(self, doc):
        table = architecture_table(doc)
        for folder in self.layers:
            uses = sorted(self.rows[folder].uses)
            if table.get(folder) != uses:
                self.fault(f'docs/ARCHITECTURE.md: src/{folder}/ may use {table.get(folder)}, layers.txt says {uses}')
        for folder in table:
            if folder not in self.rows:
                self.fault(f'docs/ARCHITECTURE.md: src/{folder}/ is not in layers.txt')

    # ---- link lists
    def link_lists(self):
        self.targets, links = library_links(self.root, self.rows)
        for folder in self.layers:
            target = self.rows[folder].target
            if target not in links:
                self.fault(f'layers.txt: src/{folder}/ is {target}, which no CMakeLists.txt of src/ makes')
                continue
            path, libs = links[target]
            for lib in libs:
                self.link_fault(folder, rel(self.root, path), target, lib, folder in self.core)
        for target, (path, _) in sorted(links.items()):
            if target not in self.targets:
                self.fault(f'{rel(self.root, path)}: {target} is no library of layers.txt')

    def link_fault(self, folder, where, target, lib, core):
        if lib.startswith('zel_'):
            other = self.targets.get(lib)
            if other is None:
                self.fault(f'{where}: {target} links {lib}, which is no library of layers.txt')
            elif not self.may_use(folder, other):
                self.fault(f'{where}: {target} links {lib} ({other}), which {folder} may not use')
        elif core and lib in WIDGET_MODULES:
            self.fault(f'{where}: {target} links {lib}; no library below the windows links the widgets')

    # ---- includes of src/
    def src_includes(self):
        for path in source_files(self.src):
            here = self.layer_of_file(path)
            if here is None:
                continue   # src/main.cpp: the executable's wiring uses everything
            name = rel(self.root, path)
            includes, code = read_source(path)
            core = here in self.core
            asks = name not in PROMPT_SEAM and bool(PROMPT_USE.search(code))
            question = QUESTION_USE.search(code) if name not in PROMPT_SEAM else None
            if core and question:
                self.fault(f'{name} asks the user a question ({question.group(1)}); {here} is below the windows: '
                           f'return a verdict and let the windows ask')
            if here in NO_APP_OBJECT_FOLDERS:
                for use in APP_OBJECT_USE.finditer(code):
                    self.fault(f'{name}:{code.count(chr(10), 0, use.start()) + 1} names theApp, the application '
                               f'object; {here} takes what it reads as arguments and gives back what it makes')
            for kind, header, line in includes:
                found = resolve(path, kind, header, [self.src])
                where = f'{name}:{line}'
                if found is None:
                    if core and self.widgets.is_header(header):
                        self.fault(f'{where} includes <{header}>, a header of Qt Widgets; {here} is below the windows')
                    continue
                there = self.layer_of_file(found)
                if there is None:
                    self.fault(f'{where} includes "{header}" ({rel(self.root, found)}), which is outside the '
                               f'libraries of src/')
                elif not self.may_use(here, there):
                    self.fault(f'{where} includes "{header}" ({rel(self.root, found)}, {there}), which {here} '
                               f'may not use')
                elif rel(self.root, found) == 'src/platform/Prompt.h' and name not in PROMPT_SEAM:
                    asks = True
            if core and asks and name not in self.prompt_list:
                self.fault(f'{name} asks the user through Prompt; {here} is below the windows: return the outcome '
                           f'and its reason for the windows to show')
            if name in self.prompt_list and not (core and asks):
                self.fault(f'tests/layering/prompts-to-move.txt: {name} no longer asks the user; take it off '
                           f'the list')
        for name in sorted(self.prompt_list):
            if not os.path.isfile(os.path.join(self.root, name)):
                self.fault(f'tests/layering/prompts-to-move.txt: {name} does not exist; take it off the list')

    # ---- programs of tools/ and bench/
    def unit_includes(self, unit, allowed, compiled, headers, may_reach):
        """Walks the unit's sources and what they include: every header of src/ must be of an
        allowed folder, compiled in, or named; project files outside src/ only where
        may_reach says."""
        include_dirs = unit.include_dirs + ([self.src] if any(l.startswith('zel_') for l in unit.links) else [])
        seen, todo = set(), [s for s in unit.sources if os.path.isfile(s)]
        while todo:
            path = todo.pop()
            if path in seen:
                continue
            seen.add(path)
            includes, _ = read_source(path)
            for kind, header, line in includes:
                found = resolve(path, kind, header, include_dirs)
                if found is None:
                    continue
                name = rel(self.root, found)
                where = f'{rel(self.root, path)}:{line}'
                there = self.layer_of_file(found)
                if there is not None:
                    stem = os.path.splitext(found)[0]
                    if stem in compiled or name in headers:
                        todo.append(found)
                    elif there not in allowed:
                        self.fault(f'{where} includes "{header}" ({name}, {there}), which {unit.name} may not use')
                elif name.startswith('../'):
                    self.fault(f'{where} includes "{header}", which is outside the source tree')
                elif may_reach(found):
                    todo.append(found)
                else:
                    self.fault(f'{where} includes "{header}" ({name}), which {unit.name} may not use')

    def unit_allowed(self, unit, folders):
        allowed = set()
        for folder in folders:
            allowed |= {folder} | self.allowed[folder]
        return allowed

    def tools(self):
        units = tool_units(self.root)
        made = set()
        for unit in units:
            made.add(unit.name)
            row = self.rows.get(unit.name)
            if row is None:
                self.fault(f'{rel(self.root, unit.where)}: {unit.name} has no row in layers.txt')
                continue
            for lib in unit.links:
                if lib.startswith('zel_'):
                    other = self.targets.get(lib)
                    if other is None:
                        self.fault(f'{rel(self.root, unit.where)}: links {lib}, which is no library of layers.txt')
                    elif other not in self.unit_allowed(unit, row.uses):
                        self.fault(f'{rel(self.root, unit.where)}: links {lib} ({other}), which {unit.name} may not '
                                   f'use')
            for header in row.headers:
                if not os.path.isfile(os.path.join(self.src, header)):
                    self.fault(f'layers.txt: {unit.name} names {header}, which is no header of src/')
            own = os.path.dirname(unit.where)
            reach = [own] + [d for d in unit.include_dirs if d != self.src]
            compiled = {os.path.splitext(s)[0] for s in unit.sources if self.layer_of_file(s) is not None}
            self.unit_includes(unit, self.unit_allowed(unit, row.uses), compiled,
                               {'src/' + h for h in row.headers},
                               lambda f: any(f.startswith(d + os.sep) for d in reach))
        for folder in self.rows:
            if folder.startswith('tools/') and folder not in made:
                self.fault(f'layers.txt: {folder} is no folder of tools/ with a CMakeLists.txt')

    def benches(self):
        bench, tests = os.path.join(self.root, 'bench'), os.path.join(self.root, 'tests')
        for unit in bench_units(self.root):
            folders = []
            for lib in unit.links:
                if lib.startswith('zel_'):
                    other = self.targets.get(lib)
                    if other is None:
                        self.fault(f'{rel(self.root, unit.where)}: {unit.name} links {lib}, which is no library '
                                   f'of layers.txt')
                    else:
                        folders.append(other)
            # The benchmarks' and the tests' support code comes in with them.
            self.unit_includes(unit, self.unit_allowed(unit, folders), set(), set(),
                               lambda f: f.startswith(bench + os.sep) or f.startswith(tests + os.sep))

    # ---- symbols
    def symbols(self, libs, widgets_lib):
        defined, used, objects = read_symbols(libs)
        faults = []
        for folder in libs:
            for symbol, objs in sorted(used[folder].items()):
                owners = defined.get(symbol)
                if not owners or folder in owners or owners & self.allowed[folder]:
                    continue
                faults.append((symbol, f'{folder} ({", ".join(sorted(objs))}) uses {{}}, defined only in '
                                       f'{", ".join(sorted(owners))}'))
        if widgets_lib:
            qt = widget_symbols(widgets_lib)
            for folder in libs:
                if folder not in self.core:
                    continue
                for symbol, objs in sorted(used[folder].items()):
                    if symbol in qt:
                        faults.append((symbol, f'{folder} ({", ".join(sorted(objs))}) uses {{}} of Qt Widgets; '
                                               f'{folder} is below the windows'))
        for folder in libs:
            if folder in APP_OBJECT_FOLDERS:
                continue
            for symbol, objs in sorted(objects[folder].items()):
                if symbol.startswith(('_ZN7CZelApp', '_ZNK7CZelApp')):
                    faults.append((symbol, f'{folder} ({", ".join(sorted(objs))}) defines {{}}; the application '
                                           f'object\'s members are defined in src/context/ and src/app/'))
        for folder in libs:
            objs = used[folder].get(APP_OBJECT_SYMBOL)
            if folder in NO_APP_OBJECT_FOLDERS and objs:
                faults.append((APP_OBJECT_SYMBOL, f'{folder} ({", ".join(sorted(objs))}) uses {{}}, the application '
                                                  f'object; {folder} takes what it reads as arguments'))
        for folder in libs:
            if folder not in self.core:
                continue
            for symbol, objs in sorted(used[folder].items()):
                if QUESTION_SYMBOL.search(symbol):
                    faults.append((symbol, f'{folder} ({", ".join(sorted(objs))}) asks {{}}, a question; {folder} '
                                           f'is below the windows'))
                    continue
                if not symbol.startswith('_ZN6Prompt'):
                    continue
                for obj in sorted(objs):
                    source = f'src/{folder}/{obj[:-2] if obj.endswith(".o") else obj}'
                    if source not in self.prompt_list and source not in PROMPT_SEAM:
                        faults.append((symbol, f'{folder} ({obj}) calls {{}}; {folder} is below the windows'))
        names = demangle([s for s, _ in faults])
        for (symbol, text), name in zip(faults, names):
            # A function of Prompt by its name; the overload does not matter.
            self.fault(text.format(name.split('(', 1)[0] if symbol.startswith('_ZN6Prompt') else name))


def read_symbols(libs):
    """Per library: symbols defined, symbols used (with the objects that use them), and the
    strong definitions (with their objects)."""
    defined = collections.defaultdict(set)
    used, strong = {}, {}
    for folder, path in libs.items():
        out = subprocess.run(['nm', '-P', '-A', path], capture_output=True, text=True, check=True).stdout
        uses, defs = collections.defaultdict(set), collections.defaultdict(set)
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
                if kind in 'TDBRGS':
                    defs[symbol].add(obj)
        used[folder] = uses
        strong[folder] = defs
    return defined, used, strong


def widget_symbols(path):
    """The symbols the Qt Widgets library defines itself (not the weak copies of other modules' inline code)."""
    out = subprocess.run(['nm', '-D', '-P', '--defined-only', path], capture_output=True, text=True,
                         check=True).stdout
    symbols = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[1] in 'TDBR':
            symbols.add(parts[0].split('@', 1)[0])
    return symbols


def demangle(names):
    if not names:
        return []
    out = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True).stdout
    return out.splitlines()


def read_prompt_list(path):
    names = set()
    if os.path.isfile(path):
        with open(path) as f:
            for line in f:
                line = line.split('#', 1)[0].strip()
                if line:
                    names.add(line)
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--source-root', required=True)
    ap.add_argument('--lib', action='append', default=[], metavar='FOLDER=PATH')
    ap.add_argument('--qt-include-root', help='the folder that holds QtWidgets/, QtGui/, ... (the widget headers)')
    ap.add_argument('--widgets-lib', help='the Qt Widgets library (its symbols)')
    ap.add_argument('--layers', help='the table (default: layers.txt of the source root\'s tests/layering)')
    args = ap.parse_args()

    root = os.path.abspath(args.source_root)
    layering = os.path.join(root, 'tests', 'layering')
    rows = read_layers(args.layers or os.path.join(layering, 'layers.txt'))
    check = Check(root, rows, Widgets(args.qt_include_root),
                  read_prompt_list(os.path.join(layering, 'prompts-to-move.txt')))
    check.table(os.path.join(root, 'docs', 'ARCHITECTURE.md'))

    libs = {}
    for item in args.lib:
        folder, _, path = item.partition('=')
        if folder not in rows:
            check.fault(f'--lib {folder}: no folder of layers.txt')
        else:
            libs[folder] = path
    check.link_lists()
    check.src_includes()
    check.tools()
    check.benches()
    check.symbols(libs, args.widgets_lib)

    for fault in check.faults:
        print(fault)
    print(f'{len(check.faults)} layering faults in {len(libs)} libraries')
    return 1 if check.faults else 0


if __name__ == '__main__':
    sys.exit(main())
