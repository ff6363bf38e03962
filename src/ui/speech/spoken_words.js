// Reading a book page aloud: the text the reader sees, taken from the page's own text nodes (or
// from the reader's selection), and the word being spoken marked in place and kept in view.
// Runs in the player's own script world: the page's scripts see the marks, never this object.
// The expression's value is the page's reader; spoken_page.cpp calls read, show and clear.
(function () {
  'use strict';
  if (window.lumireadSpoken) return window.lumireadSpoken;

  // Elements whose text the reader does not see as text.
  const unseen = new Set(['HEAD', 'TITLE', 'SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'SELECT',
    'OPTION', 'OBJECT', 'EMBED', 'svg', 'math']);
  // A page can hold far more nodes than text (nested tables, blank text between tags): the walk
  // stops after this many.
  const nodeLimit = 400000;
  const markName = 'lumiread-word';

  let text = '';
  let nodes = [];      // the text nodes the text came from
  let nodeOf = [];     // per unit of text: its node's index in nodes, -1 for a line break put in
  let offsetOf = [];   // per unit of text: its offset in that node
  let marks = [];      // the marks of the word shown: {node, mark, word, rest}

  function blank(c) {
    return c === ' ' || c === '\n' || c === '\t' || c === '\r' || c === '\f';
  }

  // Collects the text below root as the reader sees it: white space made one blank, a line break
  // where a block begins or ends (so that headings and cells are sentences of their own), frames
  // of the page's own origin read where they stand. range, when given, limits it to the selection.
  function collect(root, range, limit) {
    let visited = 0;
    const push = function (c, node, offset) {
      text += c;
      nodeOf.push(node);
      offsetOf.push(offset);
    };
    const lineBreak = function () {
      if (text.length === 0) return;
      if (text[text.length - 1] === ' ') {
        text = text.slice(0, -1) + '\n';
      } else if (text[text.length - 1] !== '\n') {
        push('\n', -1, 0);
      }
    };
    const addText = function (node, from, to) {
      const data = node.data;
      const index = nodes.length;
      let used = false;
      for (let i = from; i < to && text.length < limit; ++i) {
        const c = data[i];
        if (blank(c)) {
          if (text.length === 0 || blank(text[text.length - 1])) continue;
          push(' ', index, i);
        } else {
          push(c, index, i);
        }
        used = true;
      }
      if (used) nodes.push(node);
    };
    const walk = function (parent) {
      for (let child = parent.firstChild; child !== null && text.length < limit && ++visited <= nodeLimit;
        child = child.nextSibling) {
        if (range !== null && !range.intersectsNode(child)) continue;
        if (child.nodeType === Node.TEXT_NODE) {
          const style = child.parentElement && child.ownerDocument.defaultView.getComputedStyle(child.parentElement);
          if (style && style.visibility !== 'visible') continue;
          const from = range !== null && child === range.startContainer ? range.startOffset : 0;
          const to = range !== null && child === range.endContainer ? range.endOffset : child.data.length;
          addText(child, from, to);
          continue;
        }
        if (child.nodeType !== Node.ELEMENT_NODE || unseen.has(child.tagName)) continue;
        if (child.tagName === 'BR') {
          lineBreak();
          continue;
        }
        if (child.tagName === 'IFRAME' || child.tagName === 'FRAME') {
          let inner = null;
          try {
            inner = child.contentDocument;
          } catch (e) {}  // a frame of another origin keeps its text to itself
          if (inner !== null && inner.body !== null) {
            lineBreak();
            walk(inner.body);
            lineBreak();
          }
          continue;
        }
        const style = child.ownerDocument.defaultView.getComputedStyle(child);
        if (style === null || style.display === 'none') continue;
        const block = style.display !== 'inline' && style.display !== 'contents';
        if (block) lineBreak();
        walk(child);
        if (block) lineBreak();
      }
    };
    if (root.nodeType === Node.TEXT_NODE) {
      addText(root, range.startOffset, range.endOffset);
    } else {
      walk(root);
    }
    while (text.length > 0 && blank(text[text.length - 1])) {
      text = text.slice(0, -1);
      nodeOf.pop();
      offsetOf.pop();
    }
  }

  // The documents of the page: this one and those of its frames of the same origin.
  function documents(doc, found) {
    found.push(doc);
    for (const frame of doc.querySelectorAll('iframe, frame')) {
      try {
        if (frame.contentDocument !== null) documents(frame.contentDocument, found);
      } catch (e) {}
    }
    return found;
  }

  // The reader's selection in the page or one of its frames, taken away so that the marks show.
  function takeSelection() {
    for (const doc of documents(document, [])) {
      const selection = doc.getSelection();
      if (selection === null || selection.isCollapsed || selection.rangeCount === 0) continue;
      const range = selection.getRangeAt(0).cloneRange();
      selection.removeAllRanges();
      return range;
    }
    return null;
  }

  function clear() {
    // The word's pieces go back into the text node they were cut from.
    for (const piece of marks) {
      piece.node.appendData(piece.word.data + piece.rest.data);
      piece.mark.remove();
      piece.rest.remove();
    }
    marks = [];
  }

  // Marks the piece [from, to) of a text node in place.
  function markPiece(node, from, to) {
    if (!node.isConnected || node.parentNode === null || to > node.data.length || from >= to) return null;
    const word = node.splitText(from);
    const rest = word.splitText(to - from);
    const mark = node.ownerDocument.createElement(markName);
    mark.style.setProperty('background-color', '#ffe14d', 'important');
    mark.style.setProperty('color', '#000', 'important');
    mark.style.setProperty('box-shadow', '0 0 0 0.12em #ffe14d', 'important');
    mark.style.setProperty('border-radius', '0.15em', 'important');
    node.parentNode.insertBefore(mark, word);
    mark.appendChild(word);
    marks.push({ node: node, mark: mark, word: word, rest: rest });
    return mark;
  }

  function keepInView(mark) {
    const view = mark.ownerDocument.defaultView;
    const box = mark.getBoundingClientRect();
    const outside = box.top < 0 || box.bottom > view.innerHeight || box.left < 0 || box.right > view.innerWidth;
    // A word out of sight comes to the middle, so that the lines after it show too; one in a
    // scrolled box inside the page only as far as it must.
    mark.scrollIntoView({ block: outside ? 'center' : 'nearest', inline: 'nearest' });
  }

  const reader = {
    // The text to speak: the selection's when the reader made one, else the whole page's; at
    // most limit units.
    read: function (limit) {
      clear();
      text = '';
      nodes = [];
      nodeOf = [];
      offsetOf = [];
      const range = takeSelection();
      const root = range !== null ? range.commonAncestorContainer : document.body;
      if (root !== null) collect(root, range, limit);
      return text;
    },
    // Marks the units [offset, offset + length) of the text read last: one mark for each text
    // node the word lies in. True when something was marked.
    show: function (offset, length) {
      clear();
      const end = Math.min(offset + length, text.length);
      for (let i = offset; i < end;) {
        const node = nodeOf[i];
        let j = i + 1;
        while (j < end && nodeOf[j] === node) ++j;
        if (node >= 0) markPiece(nodes[node], offsetOf[i], offsetOf[j - 1] + 1);
        i = j;
      }
      if (marks.length > 0) keepInView(marks[0].mark);
      return marks.length > 0;
    },
    clear: clear,
  };
  window.lumireadSpoken = reader;
  return reader;
})()
