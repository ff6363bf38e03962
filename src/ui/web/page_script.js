// Injected into every book page and frame before the page's own scripts; page_script.cpp fills
// in the offer prefix and the run-folder scheme.
(function () {
  'use strict';
  const offerPrefix = '@offer-prefix@';
  const ownProtocol = '@own-protocol@';
  const log = console.log.bind(console);

  function resolve(address) {
    try {
      return new URL(address, document.baseURI);
    } catch (e) {
      return null;
    }
  }
  // Addresses the engine opens by itself: the run folder and script links.
  function opensHere(address) {
    const url = resolve(address);
    return url !== null && (url.protocol === ownProtocol || url.protocol === 'javascript:');
  }
  // Run-folder addresses go out resolved (the view loads them when nobody takes them);
  // every other one exactly as written.
  function offer(address) {
    const url = resolve(address);
    log(offerPrefix + (url !== null && url.protocol === ownProtocol ? url.href : address));
  }

  // A link leaves as its href attribute, not the resolved property: the engine's URL parser
  // cannot keep some of the book's own addresses intact (or parse them at all). The page's own
  // handlers decide first ("return false", preventDefault, a confirm() declined): the link is only
  // noted here, and its navigation, which happens only when the page let it, offers the attribute.
  const clicks = [];  // links followed, until their navigation starts or the dispatch is over
  window.addEventListener('click', function (event) {
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (link === null) return;
    const target = keepInFrame(link, 'target');
    const address = link.getAttribute('href');
    if (opensHere(address)) return;
    // A link aimed at another frame is heard where it lands.
    if (target !== null && target !== '' && target.toLowerCase() !== '_self' && target !== window.name) return;
    const url = resolve(address);
    const click = { address: address, href: url !== null ? url.href : null };
    clicks.push(click);
    // After the whole dispatch: an address the engine did not even start for (one it cannot
    // parse, one it keeps from pages) is offered here, unless the page cancelled the click.
    setTimeout(function () {
      const at = clicks.indexOf(click);
      if (at < 0) return;
      clicks.splice(at, 1);
      if (!event.defaultPrevented) offer(address);
    }, 0);
  }, true);

  // The window target names: this frame, its parent, the top page or a frame of the page by its
  // name; null for a new window (_blank, or a name no frame has, such as _new).
  function windowNamed(target) {
    const lower = target.toLowerCase();
    if (lower === '' || lower === '_self') return window;
    if (lower === '_parent') return window.parent;
    if (lower === '_top') return window.top;
    if (lower === '_blank') return null;
    const named = function (w) {
      try {
        if (w.name === target) return w;
      } catch (e) {}  // a frame of another origin keeps its name to itself
      for (let i = 0; i < w.frames.length; ++i) {
        const found = named(w.frames[i]);
        if (found !== null) return found;
      }
      return null;
    };
    return named(window.top);
  }
  // There are no other windows: a link or form that would open one opens where it is, in its
  // frame (never in place of the whole page), when the page lets it. Its target (attribute, else
  // the page's base target) is changed for the navigation that follows this dispatch or call,
  // and put back after it. Answers the target it is aimed at now (null for none).
  function keepInFrame(element, attribute) {
    const own = element.getAttribute(attribute);
    const base = document.querySelector('base[target]');
    const target = own !== null ? own : base && base.getAttribute('target');
    if (target === null || windowNamed(target) !== null) return target;
    element.setAttribute(attribute, '_self');
    setTimeout(function () {
      if (own === null) element.removeAttribute(attribute); else element.setAttribute(attribute, own);
    }, 0);
    return '_self';
  }
  function keepFormInFrame(form, submitter) {
    if (submitter && submitter.hasAttribute('formtarget')) keepInFrame(submitter, 'formtarget');
    else keepInFrame(form, 'target');
  }
  window.addEventListener('submit', function (event) {
    if (event.target instanceof HTMLFormElement) keepFormInFrame(event.target, event.submitter);
  }, true);
  const nativeSubmit = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () {
    keepFormInFrame(this, null);
    return nativeSubmit.call(this);
  };

  // Script navigations (location, forms) and the links above.
  if (window.navigation) {
    window.navigation.addEventListener('navigate', function (event) {
      const address = event.destination.url;
      const at = clicks.findIndex(function (click) { return click.href === address; });
      const click = at < 0 ? null : clicks.splice(at, 1)[0];
      if (!event.cancelable || opensHere(address)) return;
      event.preventDefault();
      offer(click !== null ? click.address : address);
    });
  }

  // Peer connections open their sockets past every request check of the engine. The engine's
  // switches keep those sockets from reaching anything (a blank frame the page makes itself keeps
  // its own constructor: the engine injects nothing there); a book has no use for them anyway.
  delete window.RTCPeerConnection;
  delete window.webkitRTCPeerConnection;

  // No page opens a window: the address is offered instead, once for the page and once for
  // each press of the reader's, so a page that opens windows in a loop is heard once.
  let mayOpen = true;
  const allowOpen = function (event) { if (event.isTrusted) mayOpen = true; };
  window.addEventListener('mousedown', allowOpen, true);
  window.addEventListener('keydown', allowOpen, true);
  window.addEventListener('touchstart', allowOpen, true);
  // A page's own file opens in the frame that asked for it, or the one of the page it names (the
  // engine asks the view first); every other address is offered.
  function go(address, frame) {
    const url = resolve(address);
    if (url !== null && url.protocol === ownProtocol) frame.location.href = url.href; else offer(address);
  }
  window.open = function (address, target) {
    if (!mayOpen) return null;
    mayOpen = false;
    const frame = (target !== undefined && target !== null && windowNamed(String(target))) || window;
    if (address !== undefined && address !== null && String(address) !== '') go(String(address), frame);
    return null;
  };
  // Pages written for Windows navigate with window.navigate(address).
  window.navigate = function (address) {
    go(String(address), window);
  };

  // The page's history is the reader's: back, forward and go move through the pages the reader
  // opened in this run, as the window's own back and forward do. go(0) reloads, as ever.
  const historyPrefix = '@history-prefix@';
  const nativeGo = History.prototype.go;
  const move = function (steps) { log(historyPrefix + steps); };
  History.prototype.back = function () { move(-1); };
  History.prototype.forward = function () { move(1); };
  History.prototype.go = function (delta) {
    const steps = Math.trunc(Number(delta)) || 0;
    if (steps === 0) return nativeGo.call(this, 0);
    move(steps);
  };

  // fetch() cannot reach the run-folder scheme in this engine; XMLHttpRequest can.
  const nativeFetch = window.fetch;
  window.fetch = function (input, init) {
    const isRequest = input instanceof Request;
    const url = resolve(isRequest ? input.url : String(input));
    if (url === null || url.protocol !== ownProtocol) return nativeFetch.apply(this, arguments);
    const method = ((init && init.method) || (isRequest ? input.method : 'GET')).toUpperCase();
    const signal = (init && init.signal) || (isRequest ? input.signal : null);
    return new Promise(function (resolvePromise, reject) {
      const aborted = function () { return new DOMException('The operation was aborted.', 'AbortError'); };
      if (signal && signal.aborted) return reject(aborted());
      const xhr = new XMLHttpRequest();
      xhr.open(method, url.href);
      xhr.responseType = 'arraybuffer';
      xhr.onload = function () {
        const headers = new Headers();
        for (const line of xhr.getAllResponseHeaders().trim().split(/[\r\n]+/)) {
          const colon = line.indexOf(':');
          if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
        }
        const status = xhr.status >= 200 && xhr.status <= 599 ? xhr.status : 200;
        const nullBody = method === 'HEAD' || status === 204 || status === 205 || status === 304;
        const response = new Response(nullBody ? null : xhr.response, { status: status, statusText: xhr.statusText, headers: headers });
        Object.defineProperty(response, 'url', { value: xhr.responseURL || url.href });
        resolvePromise(response);
      };
      xhr.onerror = function () { reject(new TypeError('Failed to fetch')); };
      xhr.onabort = function () { reject(aborted()); };
      if (signal) signal.addEventListener('abort', function () { xhr.abort(); });
      xhr.send();
    });
  };
})();
