#!/usr/bin/env python3
"""Checks the include rules the folder READMEs state, over the whole source tree.

- Nothing under engine/ includes a Qt header.
- uibase/ includes nothing of app/ or dialogs/.
- dialogs/ includes nothing of app/; the editor and the viewer include neither each
  other nor the remaining dialogs.
- Within app/, only the window and its commands are included by no one below them:
  no header outside app/window/ and app/commands/ includes a header of those two.
- No two modules (a header and its source, named alike) include each other.

Prints every broken rule and exits 1 when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]', re.M)
TOPS = ['engine', 'uibase', 'dialogs', 'app', 'sfx', 'stub', 'cli', 'formats']


def sources(root):
    for top in TOPS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(('.h', '.cpp')):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root)


def includes(root, path):
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
        return INCLUDE.findall(f.read())


def module_of(path):
    return os.path.splitext(os.path.basename(path))[0]


def main(root):
    problems = []
    modules = {}
    for path in sources(root):
        for kind, target in includes(root, path):
            if path.startswith('engine/') and kind == '<' and re.match(r'Q[A-Z]|Qt', target):
                problems.append(f'{path}: the engine includes Qt ({target})')
            if path.startswith('uibase/') and target.startswith(('app/', 'dialogs/')):
                problems.append(f'{path}: the base includes {target}')
            if path.startswith('dialogs/') and target.startswith('app/'):
                problems.append(f'{path}: a dialog includes {target}')
            for part, other in (('dialogs/editor/', 'dialogs/viewer/'), ('dialogs/viewer/', 'dialogs/editor/')):
                if path.startswith(part) and target.startswith(other):
                    problems.append(f'{path}: {part} includes {target}')
            if path.startswith(('dialogs/editor/', 'dialogs/viewer/')) and re.match(r'dialogs/[^/]+$', target):
                problems.append(f'{path}: a component includes the dialogs folder ({target})')
            if (path.startswith('app/') and path.endswith('.h')
                    and not path.startswith(('app/window/', 'app/commands/'))
                    and target.startswith(('app/window/', 'app/commands/'))):
                problems.append(f'{path}: a header below the window includes {target}')
            if kind == '"':
                modules.setdefault(module_of(path), set()).add(module_of(target))
    for name, targets in sorted(modules.items()):
        for other in sorted(targets):
            if other != name and name < other and name in modules.get(other, ()):
                problems.append(f'the modules {name} and {other} include each other')
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')))
