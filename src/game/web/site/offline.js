// Offline and installed: the service worker (sw.js) keeps this build's files, so that the page
// starts from them and plays with no network. A new build is fetched behind the game and offered
// ("A new version is ready"); the old one plays on until the player takes it.

const notice = document.getElementById('update');

function offer(worker) {
  notice.hidden = false;
  document.getElementById('update-reload').onclick = () => {
    notice.dataset.taking = 'yes';
    worker.postMessage('take-over');
  };
}

async function register() {
  const registration = await navigator.serviceWorker.register('sw.js');
  const watch = (worker) => {
    if (!worker) return;
    const check = () => {
      if (worker.state === 'installed' && navigator.serviceWorker.controller) offer(worker);
    };
    worker.addEventListener('statechange', check);
    check();
  };
  watch(registration.waiting);
  registration.addEventListener('updatefound', () => watch(registration.installing));
  // A page left open a long time, or woken from the background, looks for a new build too.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') registration.update().catch(() => {});
  });
}

// The new build's worker took over after the player asked: its files are the page's now.
navigator.serviceWorker?.addEventListener('controllerchange', () => {
  if (notice.dataset.taking === 'yes') location.reload();
});

if ('serviceWorker' in navigator && window.isSecureContext) register().catch((error) => console.warn(error));
