#!/usr/bin/env python3
"""The layering check can fail: it passes on a copy of the tree as it stands, and fails on
each kind of fault planted in that copy, one at a time (includes upward, relative or
from a program, link lists, Qt Widgets below the windows, Prompt or a question in the
core, the application object named in the database or exchange library, the table and its
documentation); and, on small libraries compiled here, on a call that goes up, a Qt Widgets
symbol below the windows, a member of the application object defined outside context and
app, a question or a call of Prompt from an object below the windows, and a use of the
application object by the database or exchange library.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, 'check_layering.py')

# What the copy holds: everything the check reads.
COPIED = ['src', 'tools', 'bench', 'tests/layering', 'tests/support', 'docs/ARCHITECTURE.md']


class PlantError(Exception):
    pass


def prepend(text):
    return lambda old: text + old


def append(text):
    return lambda old: old + text


def replace(before, after):
    def edit(old):
        if before not in old:
            raise PlantError(f'"{before}" is not there to be replaced')
        return old.replace(before, after, 1)
    return edit


# Each plant: what it shows, the edits (file of the copy, edit), a text the check's output
# must hold.
PLANTS = [
    ('an upward include',
     [('src/analysis/SessionData.cpp', prepend('#include "display/Graph.h"\n'))],
     'src/analysis/SessionData.cpp:1 includes "display/Graph.h"'),
    ('a relative include that reaches up',
     [('src/display/GraphAdjust.cpp', prepend('#include "../app/ZelView.h"\n'))],
     'src/display/GraphAdjust.cpp:1 includes "../app/ZelView.h" (src/app/ZelView.h, app)'),
    ('a relative include in the folder itself that the compiler finds beside the file',
     [('src/database/Planted.h', lambda old: '#pragma once\n#include "../reports/ReportView.h"\n'),
      ('src/database/FFDbase.cpp', prepend('#include "Planted.h"\n'))],
     'src/database/Planted.h:2 includes "../reports/ReportView.h"'),
    ('an include of the tests from a library',
     [('src/exchange/ZelZip.cpp', prepend('#include "../../tests/support/TestSupport.h"\n'))],
     'src/exchange/ZelZip.cpp:1 includes "../../tests/support/TestSupport.h" (tests/support/TestSupport.h), '
     'which is outside the libraries of src/'),
    ('a tool that includes the widget side of the platform',
     [('tools/qxdev/main.cpp', prepend('#include "platform/gui/Dc.h"\n'))],
     'tools/qxdev/main.cpp:1 includes "platform/gui/Dc.h"'),
    ('a run-time library that includes a library it does not link',
     [('tools/norm/NormLibrary.cpp', prepend('#include "platform/Files.h"\n'))],
     'tools/norm/NormLibrary.cpp:1 includes "platform/Files.h" (src/platform/Files.h, platform), which tools/norm '
     'may not use'),
    ('a source compiled into a run-time library that includes more than it links',
     [('src/exchange/Workbook.cpp', prepend('#include "database/FFDbase.h"\n'))],
     'src/exchange/Workbook.cpp:1 includes "database/FFDbase.h" (src/database/FFDbase.h, database), which '
     'tools/exportdata may not use'),
    ('a benchmark that includes a library it does not link',
     [('bench/analysis/AnalysisBench.cpp', prepend('#include "database/FFDbase.h"\n'))],
     'bench/analysis/AnalysisBench.cpp:1 includes "database/FFDbase.h"'),
    ('a library that links a library above it',
     [('src/database/CMakeLists.txt', replace('PUBLIC_LIBS zel_analysis', 'PUBLIC_LIBS zel_display zel_analysis'))],
     'zel_database links zel_display (display), which database may not use'),
    ('a library below the windows that links the widgets',
     [('src/exchange/CMakeLists.txt', replace('ZLIB::ZLIB', 'ZLIB::ZLIB Qt6::Widgets'))],
     'zel_exchange links Qt6::Widgets; no library below the windows links the widgets'),
    ('a library whose CMake links a target outside the table',
     [('src/context/CMakeLists.txt', append('target_link_libraries(zel_context PRIVATE zel_testsupport)\n'))],
     'zel_context links zel_testsupport, which is no library of layers.txt'),
    ('a run-time library that links a library of the program',
     [('tools/norm/CMakeLists.txt', replace('PRIVATE zel_interfaces', 'PRIVATE zel_interfaces zel_database'))],
     'links zel_database (database), which tools/norm may not use'),
    ('a header of Qt Widgets in the core',
     [('src/database/FFDbase.cpp', prepend('#include <QWidget>\n'))],
     'src/database/FFDbase.cpp:1 includes <QWidget>, a header of Qt Widgets; database is below the windows'),
    ('a header of Qt Widgets by its module path, below the windows',
     [('src/acquisition/Simulator.cpp', prepend('#include <QtWidgets/QMessageBox>\n'))],
     'src/acquisition/Simulator.cpp:1 includes <QtWidgets/QMessageBox>, a header of Qt Widgets'),
    ('a lower-case header of Qt Widgets in the platform layer',
     [('src/platform/Files.cpp', prepend('#include <qdialog.h>\n'))],
     'src/platform/Files.cpp:1 includes <qdialog.h>, a header of Qt Widgets; platform is below the windows'),
    ('a Prompt call in the core, in a file not on the list',
     [('src/analysis/SpectralBand.cpp', append('\nint PlantedQuestion()\n{\n    return Prompt::Show("Go on?");\n}\n'))],
     'src/analysis/SpectralBand.cpp asks the user through Prompt; analysis is below the windows'),
    ('the Prompt header in the core, in a file not on the list',
     [('src/context/DeviceTypes.cpp', prepend('#include "platform/Prompt.h"\n'))],
     'src/context/DeviceTypes.cpp asks the user through Prompt; context is below the windows'),
    ('a question through the teller in the core',
     [('src/database/FFDbase.cpp', append('\nbool PlantedQuestion()\n{\n    return AskUser::YesNo("Compact?");\n}\n'))],
     'src/database/FFDbase.cpp asks the user a question (YesNo); database is below the windows'),
    ('the application object named in the exchange library',
     [('src/exchange/ZelZip.cpp', prepend('static int PlantedRead() { return theApp.nEdition; }\n'))],
     'src/exchange/ZelZip.cpp:1 names theApp, the application object; exchange takes what it reads as arguments'),
    ('the application object named in a header of the database library',
     [('src/database/FFDbase.h', append('\ninline long PlantedSelection() { return theApp.nProtocolRecID; }\n'))],
     'names theApp, the application object; database takes what it reads as arguments'),
    ('a file on the Prompt list that no longer asks the user',
     [('tests/layering/prompts-to-move.txt', append('src/analysis/Kernels.cpp\n'))],
     'prompts-to-move.txt: src/analysis/Kernels.cpp no longer asks the user; take it off the list'),
    ('the table and the documentation disagreeing',
     [('docs/ARCHITECTURE.md', replace('| `database` `interfaces` |', '| `database` |'))],
     'docs/ARCHITECTURE.md: src/exchange/ may use'),
    ('a folder of tools/ without a row',
     [('tools/planted/CMakeLists.txt', lambda old: 'add_executable(planted main.cpp)\n'),
      ('tools/planted/main.cpp', lambda old: 'int main() { return 0; }\n')],
     'tools/planted has no row in layers.txt'),
]

# Libraries compiled here: (folder, object name, source). The clean set passes; each plant
# adds one library or replaces one.
CLEAN_LIBS = [
    ('context', 'ZelApp.cpp', 'class CZelApp { public: int Plain(); };\nint CZelApp::Plain() { return 1; }\n'),
    ('app', 'AppPlanted.cpp', 'class CZelApp { public: int Plain(); void Workflow(); };\n'
                              'void CZelApp::Workflow() { Plain(); }\nvoid UpperOnly() { }\n'),
]
SYMBOL_PLANTS = [
    ('a call that goes up',
     ('context', 'Planted.cpp', 'void UpperOnly();\nvoid Planted() { UpperOnly(); }\n'),
     'context (Planted.cpp.o) uses UpperOnly(), defined only in app'),
    ('a symbol of Qt Widgets below the windows',
     ('database', 'Planted.cpp', 'class QWidget { public: void show(); };\nvoid Planted(QWidget* w) { w->show(); }\n'),
     'database (Planted.cpp.o) uses QWidget::show() of Qt Widgets; database is below the windows'),
    ('a member of the application object defined outside context and app',
     ('display', 'Planted.cpp', 'class CZelApp { public: void Planted(); };\nvoid CZelApp::Planted() { }\n'),
     'display (Planted.cpp.o) defines CZelApp::Planted()'),
    ('a question asked from an object below the windows',
     ('database', 'Planted.cpp', 'namespace AskUser { bool YesNo(const char*); }\n'
                                 'bool Planted() { return AskUser::YesNo("Go on?"); }\n'),
     'database (Planted.cpp.o) asks AskUser::YesNo(char const*), a question; database is below the windows'),
    ('the application object used by the database library',
     ('database', 'Planted.cpp', 'struct CZelApp { int nEdition; };\nextern CZelApp theApp;\n'
                                 'int Planted() { return theApp.nEdition; }\n'),
     'database (Planted.cpp.o) uses theApp, the application object; database takes what it reads as arguments'),
    ('a Prompt call from an object below the windows',
     ('exchange', 'Planted.cpp', 'namespace Prompt { int Error(const char*); }\n'
                                 'int Planted() { return Prompt::Error("x"); }\n'),
     'exchange (Planted.cpp.o) calls Prompt::Error; exchange is below the windows'),
]


def run_check(root, extra):
    cmd = [sys.executable, CHECK, '--source-root', root] + extra
    p = subprocess.run(cmd, capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def make_lib(work, cxx, ar, folder, obj, source):
    d = os.path.join(work, 'libs', folder.replace('/', '_'), obj)
    os.makedirs(d, exist_ok=True)
    src = os.path.join(d, 'planted.cpp')
    with open(src, 'w') as f:
        f.write(source)
    o = os.path.join(d, obj + '.o')
    subprocess.run([cxx, '-c', '-O0', src, '-o', o], check=True)
    lib = os.path.join(d, 'lib.a')
    if os.path.exists(lib):
        os.remove(lib)
    subprocess.run([ar, 'rcs', lib, o], check=True)
    return lib


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--source-root', required=True)
    ap.add_argument('--qt-include-root', required=True)
    ap.add_argument('--widgets-lib', required=True)
    ap.add_argument('--cxx', required=True)
    ap.add_argument('--ar', required=True)
    args = ap.parse_args()
    qt = ['--qt-include-root', args.qt_include_root, '--widgets-lib', args.widgets_lib]

    failures = []
    work = tempfile.mkdtemp(prefix='layering-selftest-')
    try:
        copy = os.path.join(work, 'tree')
        for part in COPIED:
            source = os.path.join(args.source_root, part)
            target = os.path.join(copy, part)
            if os.path.isdir(source):
                shutil.copytree(source, target)
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(source, target)

        code, out = run_check(copy, qt)
        if code != 0:
            failures.append(f'the unaltered copy fails:\n{out}')
        else:
            print('the unaltered copy passes')

        for what, edits, expected in PLANTS:
            kept = {}
            try:
                for name, edit in edits:
                    path = os.path.join(copy, name)
                    old = None
                    if os.path.exists(path):
                        with open(path) as f:
                            old = f.read()
                    kept[path] = old
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, 'w') as f:
                        f.write(edit(old or ''))
                code, out = run_check(copy, qt)
                if code == 0 or expected not in out:
                    failures.append(f'{what}: the check answered {code} without "{expected}":\n{out}')
                else:
                    print(f'fails on {what}')
            except PlantError as e:
                failures.append(f'{what}: the plant could not be made: {e}')
            finally:
                for path, old in kept.items():
                    if old is None:
                        os.remove(path)
                    else:
                        with open(path, 'w') as f:
                            f.write(old)

        clean = {folder: make_lib(work, args.cxx, args.ar, folder, obj, source) for folder, obj, source in CLEAN_LIBS}

        def lib_args(libs):
            return [a for folder, path in libs.items() for a in ('--lib', f'{folder}={path}')]

        code, out = run_check(copy, qt + lib_args(clean))
        if code != 0:
            failures.append(f'the clean libraries fail:\n{out}')
        else:
            print('the clean libraries pass')
        for what, (folder, obj, source), expected in SYMBOL_PLANTS:
            libs = dict(clean)
            libs[folder] = make_lib(work, args.cxx, args.ar, folder, obj, source)
            code, out = run_check(copy, qt + lib_args(libs))
            if code == 0 or expected not in out:
                failures.append(f'{what}: the check answered {code} without "{expected}":\n{out}')
            else:
                print(f'fails on {what}')
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print('FAILED: ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
