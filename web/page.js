// The page's script: it hands the files the user picks or drops to the controller compiled into
// the module (web/quilmark_web.cpp) and shows what comes back. Every rule is the controller's;
// this script only shows, asks and offers the results for download.
'use strict';

(async () => {
  const $ = (id) => document.getElementById(id);

  // The page's own words; the controls' labels and the controller's texts come from the module.
  const WORDS = {
    en: {
      dropHint: 'Or drop a ROM file (or, once a logo kind is chosen, a picture) anywhere on this page.',
      goOn: 'Go on anyway: put the new logo into this damaged ROM (its damage stays in the new ROM)',
      convert: 'Convert the picture (PNG, JPEG, BMP, PCX, GIF, WebP, TIFF of any size and depth)',
      offline: 'Everything happens in this page: no file leaves this computer.',
      size: 'ROM size', checksums: 'Checksums', canGrow: 'can grow by',
      oem: 'Full-screen logo (0x0E)', small: 'Small logo (0x1A)', notPresent: 'not present',
      sumsHold: (n) => `all ${n} hold`,
      sumsFail: (f, n) => `${f} of ${n} fail`,
      stored: (size, compressed) => `${size} bytes ${compressed ? 'compressed' : 'stored'}`,
      bytes: (n) => `${n} bytes`,
      unknown: 'unknown',
      loading: 'Loading…',
      saved: (name) => `Saved ${name}`,
      ready: (name) => `Download ${name}`,
      question: 'Answer the question above: OK goes on, Cancel stops.',
    },
    zh: {
      dropHint: '也可以把 ROM 文件拖到本页任意位置（选好图像种类后也可拖入图片）。',
      goOn: '仍然继续：把新图像放入这个已损坏的 ROM（损坏之处保留在新 ROM 中）',
      convert: '转换图片（任意大小和色深的 PNG、JPEG、BMP、PCX、GIF、WebP、TIFF）',
      offline: '所有操作都在本页内完成：文件不会离开这台电脑。',
      size: 'ROM 大小', checksums: '校验和', canGrow: '还可增加',
      oem: '全屏图像 (0x0E)', small: '小图像 (0x1A)', notPresent: '不存在',
      sumsHold: (n) => `全部 ${n} 个正确`,
      sumsFail: (f, n) => `${n} 个中 ${f} 个错误`,
      stored: (size, compressed) => `${size} 字节（${compressed ? '压缩' : '未压缩'}）`,
      bytes: (n) => `${n} 字节`,
      unknown: '未知',
      loading: '正在载入…',
      saved: (name) => `已保存 ${name}`,
      ready: (name) => `下载 ${name}`,
      question: '请回答上面的问题：确定继续，取消停止。',
    },
  };

  const state = {
    chinese: (navigator.languages && navigator.languages[0] || navigator.language || '')
      .toLowerCase().startsWith('zh'),
    romName: '',
    rom: null,          // what openRom said
    kind: null,         // 'oem' | 'small'
    picture: null,      // the chosen picture's path in the module's file system
    replaced: false,
    damaged: false,
    forceConvert: false, // the user's "Convert the picture", beside the conversions that must be
    downloadUrl: null,
  };
  const words = () => WORDS[state.chinese ? 'zh' : 'en'];
  // The refusal of a damaged ROM, in the words of quilmark-cli replace (English, as the
  // controller's messages are), the page's own box in place of its option.
  const damaged = (f, n) =>
    `the ROM looks damaged: nothing written (${f} of ${n} checksums fail; "go on anyway" goes on)`;

  let Q;
  let session;
  try {
    Q = await createQuilmark();
    session = new Q.Session();
    Q.FS.mkdir('/in');
  } catch (e) {
    $('status').textContent = `The page's module could not start: ${e}`;
    throw e;
  }

  // --- showing -----------------------------------------------------------------------------
  function setStatus(text) { $('status').textContent = text; }

  function showMessages(messages) {
    const list = $('messages');
    list.replaceChildren();
    for (const m of messages || []) {
      const item = document.createElement('li');
      item.textContent = m.text;
      if (m.question) item.className = 'question';
      list.append(item);
    }
    if (messages && messages.length) setStatus(messages[messages.length - 1].text);
  }

  function showPreview(preview) {
    const canvas = $('preview');
    const context = canvas.getContext('2d');
    if (!preview) {
      context.clearRect(0, 0, canvas.width, canvas.height);
      $('caption').textContent = '';
      return;
    }
    canvas.width = preview.width;
    canvas.height = preview.height;
    const image = new ImageData(new Uint8ClampedArray(preview.rgba.buffer), preview.width, preview.height);
    context.putImageData(image, 0, 0);
    // Shown on the logo's screen: at most its width, never blown up past twice.
    canvas.style.width = `${Math.min(preview.width, preview.screenWidth || preview.width)}px`;
    $('caption').textContent = preview.caption;
  }

  function applyTexts() {
    const texts = Q.texts(state.chinese);
    document.documentElement.lang = state.chinese ? 'zh-CN' : 'en';
    document.title = texts.title;
    $('title').textContent = texts.title;
    $('language').textContent = texts.switchLabel;
    for (const element of document.querySelectorAll('[data-control]'))
      element.textContent = texts.controls[element.dataset.control] || '';
    for (const element of document.querySelectorAll('[data-text]'))
      element.textContent = words()[element.dataset.text];
    session.setLanguage(state.chinese);
    state.texts = texts;
    if (state.rom) showFacts();
    if (state.kind) $('hint').textContent = state.kind === 'small' ? texts.smallHint : texts.oemHint;
  }

  function showFacts() {
    const w = words();
    const rom = state.rom;
    const facts = $('facts');
    facts.replaceChildren();
    const add = (term, value) => {
      const dt = document.createElement('dt');
      dt.textContent = term;
      const dd = document.createElement('dd');
      dd.textContent = value;
      facts.append(dt, dd);
    };
    add(w.size, `${w.bytes(rom.romSize)} (${rom.romSize.toString(16).toUpperCase()}h)`);
    const failed = rom.checksums.failures.length;
    add(w.checksums, failed ? w.sumsFail(failed, rom.checksums.checked) : w.sumsHold(rom.checksums.checked));
    for (const kind of ['oem', 'small']) {
      const logo = rom.logos[kind];
      add(w[kind], logo.present
        ? `${logo.facts || w.unknown}; ${w.stored(logo.storedSize, logo.compressed)}; ` +
          `${w.canGrow} ${logo.free === null ? w.unknown : w.bytes(logo.free)}`
        : w.notPresent);
    }
    facts.hidden = false;
    if (failed) {
      $('damage-lines').textContent = rom.checksums.failures.map((f) => `${state.romName}: ${f}`)
        .concat([`${state.romName}: ${damaged(failed, rom.checksums.checked)}`]).join('\n');
    }
  }

  function clearDownload() {
    if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
    state.downloadUrl = null;
    const link = $('download');
    link.hidden = true;
    link.removeAttribute('href');
  }

  function canReplace() {
    $('replace').disabled = !(state.picture && state.kind && (!state.damaged || $('go-on').checked));
  }

  // --- the steps -----------------------------------------------------------------------------
  // While a file is read, the page says so (body[data-busy]) and takes no other file.
  async function readFile(file) {
    document.body.dataset.busy = 'true';
    try {
      return new Uint8Array(await file.arrayBuffer());
    } finally {
      delete document.body.dataset.busy;
    }
  }

  async function openRom(file) {
    if (document.body.dataset.busy) return;
    setStatus(words().loading);
    clearDownload();
    const bytes = await readFile(file);
    state.romName = file.name;
    state.romFileSize = file.size;
    state.picture = null;
    state.kind = null;
    state.replaced = false;
    $('picture-name').textContent = '';
    $('rom-name').textContent = file.name;
    // A name of the user's, kept to the letters a file system takes.
    const path = '/in/rom-' + file.name.replace(/[^A-Za-z0-9._-]/g, '_');
    Q.FS.writeFile(path, bytes);
    const result = session.openRom(path);
    Q.FS.unlink(path);
    showMessages(result.messages);
    $('logo-section').hidden = $('picture-section').hidden = true;
    showPreview(null);
    $('space').textContent = '';
    $('go-on').checked = false;
    if (!result.ok) {
      state.rom = null;
      $('facts').hidden = true;
      $('damage').hidden = true;
      if (!result.messages.length) {
        // The dialog's words, with the name the user chose in place of the page's own path.
        const lines = (result.failure || state.texts.errorOpeningRom).split('\n');
        if (lines.length > 1) lines[1] = file.name;
        setStatus(lines.join(' — '));
      }
      canReplace();
      return;
    }
    state.rom = result;
    state.damaged = result.checksums.failures.length > 0;
    $('damage').hidden = !state.damaged;
    showFacts();
    const oem = result.logos.oem.present, small = result.logos.small.present;
    const t = state.texts;
    $('modules').textContent = oem && small ? t.selectLogo : oem ? t.onlyOem : small ? t.onlySmall : t.noLogos;
    $('kind-oem-label').hidden = $('kind-small-label').hidden = !(oem && small);
    $('logo-section').hidden = !(oem || small);
    if (state.damaged) setStatus($('damage-lines').textContent.split('\n').pop());
    else if (!result.messages.length) setStatus('');
    if (oem || small) selectKind(oem ? 'oem' : 'small');
    canReplace();
  }

  // A logo kind chosen: as in the dialog, the picture and the new ROM's download start anew.
  function selectKind(kind) {
    state.kind = kind;
    state.picture = null;
    clearDownload();
    document.querySelector(`input[name=kind][value=${kind}]`).checked = true;
    $('no-grfx-label').hidden = kind !== 'oem';
    $('picture-section').hidden = false;
    $('picture-name').textContent = '';
    showKind();
    canReplace();
  }

  // The chosen kind's logo, its hint and the space line, in the current language.
  function showKind() {
    const kind = state.kind;
    $('hint').textContent = kind === 'small' ? state.texts.smallHint : state.texts.oemHint;
    const result = session.selectKind(kind === 'small', state.replaced);
    showPreview(result.preview);
    $('space').textContent = result.space;
    if (result.messages.length) showMessages(result.messages);
    $('save-bmp').disabled = $('save-png').disabled = result.format === 255;
  }

  function convertOptions() {
    const typed = $('background').value.trim();
    return {
      convert: state.forceConvert,
      fit: document.querySelector('input[name=fit]:checked').value,
      background: typed || document.querySelector('input[name=background]:checked').value,
      dither: $('dither').checked,
      noGrfx: $('no-grfx').checked,
    };
  }

  function showPicture() {
    if (!state.picture) return;
    const o = convertOptions();
    const result = session.choosePicture(state.picture, '/in/converted', o.convert, o.fit,
                                         o.background, o.dither, o.noGrfx);
    showPreview(result.preview);
    $('space').textContent = result.space + (result.error ? `\n${result.error}` : '');
    $('convert-pane').classList.toggle('active', result.converted || o.convert);
    // A picture Replace would not take as it is is always converted.
    $('convert').checked = result.converted || o.convert;
    $('convert').disabled = result.converted && !o.convert;
    showMessages(result.messages);
    setStatus(result.error || '');
    canReplace();
  }

  async function choosePicture(file) {
    if (!state.kind || document.body.dataset.busy) return;
    clearDownload();
    const bytes = await readFile(file);
    // The controller tells a picture by its name's ending: the one its content says.
    Q.FS.writeFile('/in/chosen', bytes);
    const ending = Q.pictureEnding('/in/chosen') || 'picture';
    Q.FS.unlink('/in/chosen');
    state.picture = `/in/picture.${ending}`;
    Q.FS.writeFile(state.picture, bytes);
    $('picture-name').textContent = file.name;
    showPicture();
  }

  function replace(goOn) {
    $('question').hidden = true;
    const result = session.replace(goOn);
    showMessages(result.messages);
    if (!result.ok) {
      // A size warning answered Cancel: ask the question here, and replace again on OK.
      if (result.messages.some((m) => m.question) && !goOn) {
        $('question').hidden = false;
        setStatus(result.messages.filter((m) => m.question).pop().text);
      }
      return;
    }
    state.replaced = true;
    showPreview(result.preview);
    $('space').textContent = result.space;
    setStatus(result.status);
    const rom = session.romBytes();
    const name = state.romName.replace(/\.[^.]*$/, '') + '_new.rom';
    clearDownload();
    // A file of two identical halves was read as its first half; as quilmark-cli does, it is
    // given back the same way, both halves the new ROM, for a flasher that expects it so.
    const halves = state.romFileSize === 2 * rom.length ? [rom, rom] : [rom];
    state.downloadUrl = URL.createObjectURL(new Blob(halves, { type: 'application/octet-stream' }));
    const link = $('download');
    link.href = state.downloadUrl;
    link.download = name;
    link.title = words().ready(name);
    link.hidden = false;
    // The picture went in; choosing it again starts from the new ROM.
    state.picture = null;
    $('picture-name').textContent = '';
    canReplace();
  }

  function saveLogo(png) {
    const path = '/in/logo-save';
    const result = session.saveLogo(path, png);
    try { Q.FS.unlink(path); } catch (e) { /* nothing was written */ }
    showMessages(result.messages);
    if (!result.ok) {
      if (result.error) setStatus(result.error);
      return;
    }
    const ending = png ? 'png' : { 2: 'jpg', 3: 'pcx' }[result.format] || 'bmp';
    const name = `${state.romName.replace(/\.[^.]*$/, '')}_${state.kind}_logo.${ending}`;
    const url = URL.createObjectURL(new Blob([result.bytes]));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    setStatus(words().saved(name));
  }

  // --- wiring --------------------------------------------------------------------------------
  // The inputs are emptied once read, so that choosing the same file again reads it again.
  const onFile = (input, take) => input.addEventListener('change', () => {
    const file = input.files[0];
    input.value = '';
    if (file) take(file);
  });
  onFile($('rom-input'), openRom);
  onFile($('picture-input'), choosePicture);
  for (const radio of document.querySelectorAll('input[name=kind]'))
    radio.addEventListener('change', () => selectKind(radio.value));
  for (const control of document.querySelectorAll('#convert-pane input, #no-grfx'))
    control.addEventListener('change', () => {
      if (control.id === 'convert') state.forceConvert = control.checked;
      showPicture();
    });
  $('go-on').addEventListener('change', canReplace);
  $('replace').addEventListener('click', () => replace(false));
  $('answer-ok').addEventListener('click', () => replace(true));
  $('answer-cancel').addEventListener('click', () => { $('question').hidden = true; });
  $('save-bmp').addEventListener('click', () => saveLogo(false));
  $('save-png').addEventListener('click', () => saveLogo(true));
  $('language').addEventListener('click', () => {
    state.chinese = !state.chinese;
    applyTexts();
    // What is shown stays (a download offered included), in the other language.
    if (state.picture) showPicture();
    else if (state.kind) showKind();
  });
  // A dropped file: a picture once a logo kind is chosen, anything else a ROM.
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const file = e.dataTransfer.files[0];
    if (!file) return;
    // A picture is told by its first bytes, as the dialog tells it.
    Q.FS.writeFile('/in/dropped', new Uint8Array(await file.slice(0, 64).arrayBuffer()));
    const picture = Q.pictureEnding('/in/dropped') !== '';
    Q.FS.unlink('/in/dropped');
    if (!picture) openRom(file);
    else if (state.kind) choosePicture(file);
  });

  applyTexts();
  document.body.dataset.ready = 'true';
})();
