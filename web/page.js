// The page's behaviour: the desktop main screen's texts and rules, the codec's
// steps from the WebAssembly module, the key derivation and AES-256-GCM from
// WebCrypto. Every limit, text and rule of the core comes from the module or
// from the core's own constants, written into the page at build time.
// Nothing is stored and nothing is fetched.
'use strict';
(() => {
  // Framed, the page would share its boxes with whatever page framed it; it
  // leaves one line and nothing that works.
  if (window.top !== window.self) {
    const line = document.createElement('p');
    line.className = 'error';
    line.textContent = 'this page must be opened on its own, not inside another page.';
    document.body.replaceChildren(line);
    return;
  }

  // The module's SHA-256, written in by the build: this script is pinned by
  // the page's policy, and the module by this script.
  const CODEC_SHA256 = '@CODEC_SHA256@';
  // A message whose text is at most 1 MiB (the decoder's own limit) has far
  // less armour than this; anything longer never reaches the module.
  const MAX_MESSAGE_BYTES = 2 << 20;
  const INSECURE = 'This page needs a secure context (https, or a file opened from this ' +
      'computer); over plain http the browser withholds the cryptography it needs.';
  const NO_WEBCRYPTO = 'This browser offers no WebCrypto (crypto.subtle); the page cannot ' +
      'encode or decode.';
  const MODULE_REFUSED = 'The codec module does not match this page; it was not run.';
  const FAILED = 'The page failed';

  const $ = (id) => document.getElementById(id);
  const CORE = JSON.parse($('core').textContent);
  // The status line keeps the window's width: its three dots' places.
  const ENCODING = `${CORE.encodingPhrase}   `;
  const DECODING = `${CORE.decodingPhrase}   `;

  const ui = {
    input: $('input'), counter: $('counter'), key: $('key'), auto: $('auto'), show: $('show'),
    copyKey: $('copy-key'),
    encode: $('encode'), decode: $('decode'), statusLine: $('status-line'),
    progress: $('progress'), result: $('result'), output: $('output'), copy: $('copy'),
    copyHow: $('copy-how'), error: $('error'), stat: $('stat'), announce: $('announce'),
  };
  const utf8 = new TextEncoder();
  const fromUtf8 = new TextDecoder('utf-8', {fatal: true});

  const chars = (s) => {
    let n = 0;
    for (const _ of s) n++;  // Unicode scalar values, as the desktop counts
    return n;
  };
  const wipe = (bytes) => { if (bytes) bytes.fill(0); };

  // What the browser lacks for the codec, said plainly; nothing when all is there.
  const missing = !window.isSecureContext ? INSECURE
      : !(window.crypto && crypto.subtle) ? NO_WEBCRYPTO : null;

  // A failure the page explains itself; anything else is reported as what it is.
  class Refusal extends Error {}
  const failureText = (e) => e instanceof Refusal ? e.message
      : `${FAILED}: ${(e && e.name) || 'Error'}: ${(e && e.message) || e}`;

  // --- The WebAssembly codec ------------------------------------------------

  async function loadCodec() {
    if (missing) throw new Refusal(missing);
    const b64 = $('codec').textContent.trim();
    const bin = atob(b64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const HEX = '0123456789abcdef';
    const hex = Array.from(digest, (b) => HEX[b >> 4] + HEX[b & 0xf]).join('');
    if (hex !== CODEC_SHA256) throw new Refusal(MODULE_REFUSED);
    const {instance} = await WebAssembly.instantiate(bytes, {
      env: {emscripten_notify_memory_growth() {}},
      wasi_snapshot_preview1: {proc_exit(code) { throw new Error('codec exited ' + code); }},
    });
    const x = instance.exports;
    x._initialize();
    const heap = () => new Uint8Array(x.memory.buffer);  // anew: the heap may grow

    // Runs one step on `input` (bytes); gives {ok, bytes} with the step's
    // result, or its error's display text. Every copy in the heap is wiped.
    const step = (fn, input) => {
      const p = x.bw_alloc(input.length);
      heap().set(input, p);
      const status = fn(p, input.length);
      x.bw_free(p, input.length);
      const out = heap().slice(x.bw_result_data(), x.bw_result_data() + x.bw_result_size());
      x.bw_result_clear();
      if (status < 0) return {ok: true, bytes: out};
      return {ok: false, text: fromUtf8.decode(out)};
    };
    const errorText = (kind) => {
      x.bw_error_text(kind);
      const out = heap().slice(x.bw_result_data(), x.bw_result_data() + x.bw_result_size());
      x.bw_result_clear();
      return fromUtf8.decode(out);
    };
    // The byte length the input keeps after an edit, or -1 for all of it.
    const inputCut = (input) => {
      const p = x.bw_alloc(input.length);
      heap().set(input, p);
      const kept = x.bw_input_cut(p, input.length);
      x.bw_free(p, input.length);
      return kept;
    };
    return {
      step, errorText, inputCut,
      salt: utf8.encode(CORE.kdfSalt),
      iterations: CORE.kdfIterations, nonceLength: CORE.nonceLength, tagLength: CORE.tagLength,
      maxNonceDraws: CORE.maxNonceDraws,
      prepareBody: (b) => step(x.bw_prepare_body, b),
      armour: (b) => step(x.bw_armour, b),
      textToFrame: (b) => step(x.bw_text_to_frame, b),
      decompress: (b) => step(x.bw_decompress, b),
      isMarkdownSafe: (b) => step(x.bw_is_markdown_safe, b).ok,
    };
  }

  // --- Cryptography: WebCrypto ----------------------------------------------

  // A non-extractable AES-256-GCM key; the key text's bytes are wiped at once.
  async function deriveKey(c, keyText) {
    const password = utf8.encode(keyText);
    try {
      const base = await crypto.subtle.importKey('raw', password, 'PBKDF2', false, ['deriveKey']);
      return await crypto.subtle.deriveKey(
          {name: 'PBKDF2', salt: c.salt, iterations: c.iterations, hash: 'SHA-256'}, base,
          {name: 'AES-GCM', length: 256}, false, ['encrypt', 'decrypt']);
    } finally {
      wipe(password);
    }
  }

  async function encodeText(c, text, keyText) {
    const textBytes = utf8.encode(text);
    // Over four bytes a character, the text is over the limit whatever it is.
    if (textBytes.length > 4 * CORE.maxInputChars) {
      wipe(textBytes);
      return {ok: false, text: c.errorText(CORE.errorKinds.InputTooLong)};
    }
    const body = c.prepareBody(textBytes);
    wipe(textBytes);
    if (!body.ok) return body;
    try {
      const key = await deriveKey(c, keyText);
      // A fresh nonce until the text cannot be read as a Markdown link, as the
      // desktop does; the last draw is kept whatever it gives.
      for (let draw = 1; ; draw++) {
        const nonce = crypto.getRandomValues(new Uint8Array(c.nonceLength));
        const sealed = new Uint8Array(await crypto.subtle.encrypt(
            {name: 'AES-GCM', iv: nonce, tagLength: 8 * c.tagLength}, key, body.bytes));
        const frame = new Uint8Array(nonce.length + sealed.length);
        frame.set(nonce);
        frame.set(sealed, nonce.length);
        const armoured = c.armour(frame).bytes;
        if (draw >= c.maxNonceDraws || c.isMarkdownSafe(armoured))
          return {ok: true, text: fromUtf8.decode(armoured)};
      }
    } finally {
      wipe(body.bytes);
    }
  }

  async function decodeText(c, armoured, keyText) {
    const text = utf8.encode(armoured);
    if (text.length > MAX_MESSAGE_BYTES)
      return {ok: false, text: c.errorText(CORE.errorKinds.NotValidOutput)};
    const frame = c.textToFrame(text);
    if (!frame.ok) return frame;
    const key = await deriveKey(c, keyText);
    const n = c.nonceLength;
    let plain;
    try {
      plain = new Uint8Array(await crypto.subtle.decrypt(
          {name: 'AES-GCM', iv: frame.bytes.subarray(0, n), tagLength: 8 * c.tagLength}, key,
          frame.bytes.subarray(n)));
    } catch (e) {
      // Only the tag check fails this way; anything else is not a wrong key.
      if (e && e.name === 'OperationError')
        return {ok: false, text: c.errorText(CORE.errorKinds.WrongKeyOrCorrupted)};
      throw e;
    }
    const result = c.decompress(plain);
    wipe(plain);
    if (!result.ok) return result;
    const decoded = fromUtf8.decode(result.bytes);
    wipe(result.bytes);
    return {ok: true, text: decoded};
  }

  // --- The screen -----------------------------------------------------------

  let run = 0;  // the newest request; an older one that finishes later is dropped

  let loaded = null;  // the codec, once it is there
  let codec;
  // A module that trapped may have left its heap in any state: the next
  // request gets a fresh instance.
  function startCodec() {
    loaded = null;
    codec = loadCodec();
    codec.then((c) => { loaded = c; applyLimit(); }, () => {});
    return codec;
  }
  startCodec();

  function showCount() {
    const n = chars(ui.input.value);
    ui.counter.textContent = `${n} / ${CORE.maxInputChars}`;
    ui.counter.classList.toggle('full', n >= CORE.maxInputChars);
  }

  // The desktop's cut, from the module: everything past the limit goes, so a
  // character typed into a full text pushes the last one out; what could be
  // a whole message is spared, or its end would be lost.
  function applyLimit() {
    showCount();
    if (!loaded) return;
    // A paste far longer than any message is judged by a prefix that still
    // holds everything kept, so the module never has to hold all of it.
    const bytes = utf8.encode(ui.input.value.slice(0, MAX_MESSAGE_BYTES));
    let kept;
    try {
      kept = loaded.inputCut(bytes);
    } catch (e) {
      startCodec();  // the next edit tries again with a fresh module
      return;
    }
    if (kept < 0) return;
    const caret = ui.input.selectionEnd;
    ui.input.value = fromUtf8.decode(bytes.subarray(0, kept));
    const at = Math.min(caret, ui.input.value.length);
    ui.input.setSelectionRange(at, at);
    showCount();
  }

  // The boxes grow with their text, as the desktop's do, so none scrolls.
  function fitHeight(box) {
    box.style.height = 'auto';
    box.style.height = `${box.scrollHeight + box.offsetHeight - box.clientHeight}px`;
  }

  function showStatus(text) {
    ui.statusLine.textContent = text || '';
    ui.statusLine.hidden = !text;
    ui.progress.hidden = !text;
  }

  function clearResult() {
    ui.error.textContent = '';
    ui.output.value = '';
    ui.result.hidden = true;
    ui.copy.textContent = 'COPY';
    ui.copyHow.textContent = '';
    ui.stat.textContent = '';
    ui.announce.textContent = '';
  }

  function showStat(d) {
    ui.stat.classList.toggle('saved', d > 0);
    ui.stat.textContent = d > 0 ? CORE.savedText.replace('{}', d)
        : d === 0 ? CORE.noneSavedText
        : CORE.addedText.replace('{}', -d);
  }

  // COPY KEY is there while there is a key; its caption says COPIED until the
  // key changes or a request starts, as on the desktop.
  function keyChanged() {
    ui.copyKey.hidden = ui.key.value.length === 0;
    ui.copyKey.textContent = 'COPY KEY';
  }

  // SHOW puts the key in plain sight; leaving the window masks it again, so
  // it is never left on screen by accident.
  function showKey(shown) {
    ui.key.type = shown ? 'text' : 'password';
    ui.show.textContent = shown ? 'HIDE' : 'SHOW';
  }

  async function request(isDecode) {
    clearResult();
    ui.copyKey.textContent = 'COPY KEY';
    const keyText = ui.key.value;
    if (keyText.length === 0) {
      ui.error.textContent = `! ${CORE.emptyKeyMessage}`;  // a request under way goes on
      return;
    }
    const mine = ++run;
    showStatus(isDecode ? DECODING : ENCODING);
    const input = ui.input.value;
    let r;
    try {
      const c = await codec;
      r = isDecode ? await decodeText(c, input, keyText) : await encodeText(c, input, keyText);
    } catch (e) {
      // Whatever failed (a trap in the module, the browser's cryptography),
      // the run ends here with its reason.
      if (!(e instanceof Refusal)) startCodec();
      r = {ok: false, text: failureText(e)};
    }
    if (mine !== run) return;
    showStatus('');
    ui.error.textContent = '';  // completion replaces whatever the line held
    if (!r.ok) {
      ui.error.textContent = `! ${r.text}`;
      return;
    }
    ui.output.value = r.text;
    ui.result.hidden = false;
    fitHeight(ui.output);
    if (isDecode) {
      ui.announce.textContent = `Decoded text: ${r.text}`;
    } else {
      showStat(chars(input) - chars(r.text));
      ui.announce.textContent =
          `Encoded, ${chars(r.text)} characters, ready to copy. ${ui.stat.textContent}.`;
    }
  }

  function autoKey() {
    let bytes;
    try {
      bytes = crypto.getRandomValues(new Uint8Array(CORE.keyLength));
    } catch (e) {
      ui.error.textContent = `! ${failureText(e)}`;  // never a predictable key
      return;
    }
    let key = '';
    for (const b of bytes) key += CORE.keyCharByByte[b];
    wipe(bytes);
    ui.key.value = key;
    keyChanged();
    ui.stat.textContent = '';
    ui.announce.textContent = `A random key of ${CORE.keyLength} characters is in the key box.`;
  }

  // The asynchronous clipboard where the browser allows it, else the legacy
  // copy command on a selection of the text (the output itself, or a scratch
  // box emptied at once); gives whether it copied and what happened, in words.
  async function writeClipboard(text, selectable, refusal) {
    try {
      if (!navigator.clipboard) throw new Error('no asynchronous clipboard');
      await navigator.clipboard.writeText(text);
      return {ok: true, how: 'copied with the asynchronous clipboard.'};
    } catch (e) {
      const back = document.activeElement;
      const box = selectable || document.createElement('textarea');
      if (!selectable) {
        box.className = 'visually-hidden';
        box.setAttribute('aria-hidden', 'true');
        box.value = text;
        document.body.append(box);
      }
      box.focus();
      box.select();
      let ok = false;
      try { ok = document.execCommand('copy'); } catch (e2) { ok = false; }
      if (!selectable) {
        box.value = '';
        box.remove();
      }
      if (back) back.focus();
      return ok ? {ok, how: 'copied with the legacy copy command.'} : {ok, how: refusal};
    }
  }

  // The caption says COPIED only when something copied; the line below says
  // what happened.
  async function copyOutput() {
    const r = await writeClipboard(ui.output.value, ui.output,
        'the browser refused to copy: select the output and copy it by hand.');
    ui.copy.textContent = r.ok ? 'COPIED' : 'COPY';
    ui.copyHow.textContent = r.how;
  }

  async function copyKey() {
    if (ui.key.value.length === 0) return;
    const r = await writeClipboard(ui.key.value, null, 'the browser refused to copy the key.');
    ui.copyKey.textContent = r.ok ? 'COPIED' : 'COPY KEY';
    ui.announce.textContent = r.ok ? `key ${r.how}` : r.how;
  }

  ui.input.addEventListener('input', (e) => {
    if (!e.isComposing) applyLimit();
    fitHeight(ui.input);
  });
  window.addEventListener('resize', () => {
    fitHeight(ui.input);
    if (!ui.result.hidden) fitHeight(ui.output);
  });
  ui.input.addEventListener('compositionend', applyLimit);
  ui.auto.addEventListener('click', autoKey);
  ui.show.addEventListener('click', () => showKey(ui.key.type === 'password'));
  ui.copyKey.addEventListener('click', copyKey);
  ui.key.addEventListener('input', keyChanged);
  window.addEventListener('blur', () => showKey(false));
  document.addEventListener('visibilitychange', () => { if (document.hidden) showKey(false); });
  ui.encode.addEventListener('click', () => request(false));
  ui.decode.addEventListener('click', () => request(true));
  ui.copy.addEventListener('click', copyOutput);
  applyLimit();
  keyChanged();
  // Settled either way: the codec is there, or the error line says why not.
  codec.then(() => { document.documentElement.dataset.ready = String(performance.now()); },
             (e) => {
               ui.error.textContent = `! ${failureText(e)}`;
               document.documentElement.dataset.ready = 'refused';
             });
})();
