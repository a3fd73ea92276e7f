// The two text editors (game.txt and paint.txt), CodeMirror 6. They show the castle's texts and
// report typing; they never keep a text of their own: undo and redo are the castle's (history.js),
// so that they survive a reload, and check's warnings come in from outside.
import {EditorState, Annotation} from '@codemirror/state';
import {EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection,
  highlightSpecialChars} from '@codemirror/view';
import {defaultKeymap} from '@codemirror/commands';
import {lintGutter, setDiagnostics} from '@codemirror/lint';

// Marks a change that comes from the castle (undo, the map), not from typing.
const fromCastle = Annotation.define();

// `onTyped(file, text)` hears every change typed; `keys` are the page's own ({undo, redo}).
export function createEditor(parent, file, {onTyped, undo, redo}) {
  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightSpecialChars(),
        drawSelection(),
        highlightActiveLine(),
        lintGutter(),
        keymap.of([
          {key: 'Mod-z', run: () => (undo(), true), preventDefault: true},
          {key: 'Mod-y', run: () => (redo(), true), preventDefault: true},
          {key: 'Mod-Shift-z', run: () => (redo(), true), preventDefault: true},
          ...defaultKeymap,
        ]),
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          if (update.transactions.some((t) => t.annotation(fromCastle))) return;
          onTyped(file, update.state.doc.toString());
        }),
        EditorView.contentAttributes.of({'aria-label': file, 'data-file': file}),
      ],
    }),
  });
  return {
    view,
    file,
    // Shows `text`, changing only what differs, so that the cursor stays where the author was.
    show(text) {
      const old = view.state.doc.toString();
      if (old === text) return;
      let start = 0;
      while (start < old.length && start < text.length && old[start] === text[start]) ++start;
      let oldEnd = old.length;
      let newEnd = text.length;
      while (oldEnd > start && newEnd > start && old[oldEnd - 1] === text[newEnd - 1]) {
        --oldEnd;
        --newEnd;
      }
      view.dispatch({changes: {from: start, to: oldEnd, insert: text.slice(start, newEnd)},
        annotations: fromCastle.of(true)});
    },
    // check's warnings for this file: [{line, message}], marked on their lines.
    mark(warnings) {
      const doc = view.state.doc;
      const diagnostics = warnings.filter((w) => w.line >= 1 && w.line <= doc.lines).map((w) => {
        const line = doc.line(w.line);
        return {from: line.from, to: line.to, severity: 'warning', message: w.message};
      });
      view.dispatch(setDiagnostics(view.state, diagnostics));
    },
    goToLine(number) {
      const doc = view.state.doc;
      const line = doc.line(Math.min(Math.max(number, 1), doc.lines));
      view.dispatch({selection: {anchor: line.from, head: line.to}, scrollIntoView: true});
      view.focus();
    },
  };
}
