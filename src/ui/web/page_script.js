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
    const address = link.getAttribute('href');
    if (opensHere(address)) return;
    // A link aimed at another frame or window is heard where it lands.
    const base = document.querySelector('base[target]');
    const target = link.hasAttribute('target') ? link.getAttribute('target') : base && base.getAttribute('target');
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

  // Peer connections reach their relay servers past every request check of the engine. (A blank
  // frame the page makes itself keeps its own: the engine injects nothing there.)
  delete window.RTCPeerConnection;
  delete window.webkitRTCPeerConnection;

  // No page opens a window: the address is offered instead, once for the page and once for
  // each press of the reader's, so a page that opens windows in a loop is heard once.
  let mayOpen = true;
  const allowOpen = function (event) { if (event.isTrusted) mayOpen = true; };
  window.addEventListener('mousedown', allowOpen, true);
  window.addEventListener('keydown', allowOpen, true);
  window.addEventListener('touchstart', allowOpen, true);
  // A page's own file opens in the frame that asked for it (the engine asks the view first);
  // every other address is offered.
  function go(address) {
    const url = resolve(address);
    if (url !== null && url.protocol === ownProtocol) location.assign(url.href); else offer(address);
  }
  window.open = function (address) {
    if (!mayOpen) return null;
    mayOpen = false;
    if (address !== undefined && address !== null && String(address) !== '') go(String(address));
    return null;
  };
  // Pages written for Windows navigate with window.navigate(address).
  window.navigate = function (address) {
    go(String(address));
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
