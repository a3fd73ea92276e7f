// For screen readers. The screen in words: the game tells the page (Module.braskScreenWords) what its
// panel says as it draws it, what the title and the game-over picture are; the page puts it in a
// polite live region, which a screen reader reads out when the player pauses. The same words twice
// in a row (each step redraws the panel) are said once.

const region = document.getElementById('screen-words');

Module.braskScreenWords = (words) => {
  if (region.textContent !== words) region.textContent = words;
};
document.addEventListener('brask-exit', (event) => {
  region.textContent = event.detail === 0 ? 'The game has ended.' : 'The game could not start.';
});

// A button that has the focus (reached with Tab) takes Enter and Space for itself, as buttons do:
// the game, which listens on the whole document, is not told of them then, and so does not drop
// the button's own action. Other keys still play.
document.addEventListener('keydown', (event) => {
  if ((event.key === 'Enter' || event.key === ' ') && event.target instanceof HTMLButtonElement) {
    event.stopPropagation();
  }
}, {capture: true});
