// Sound on phones: browsers start the game's audio only inside a gesture, iOS's WebKit only inside a
// touch's end (not its start), and they stop it while the screen is locked or the tab hidden. The
// game's audio context (made by its SDL when the sound starts) is woken on every such gesture
// until it runs, and again when the page is seen once more.

function gameAudio() {
  return globalThis.Module && Module.SDL2 && Module.SDL2.audioContext;
}

function wake() {
  const context = gameAudio();
  if (context && context.state !== 'running' && context.state !== 'closed') context.resume().catch(() => {});
}

for (const type of ['touchend', 'pointerup', 'keydown', 'click']) {
  document.addEventListener(type, wake, {capture: true, passive: true});
}
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'visible') wake();
});
// iOS leaves a context "interrupted" after a call or the lock screen and runs it again on resume().
window.addEventListener('pageshow', wake);
